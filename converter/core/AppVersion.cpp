#include "converter/core/AppVersion.h"

#include "common/Val.h"
#include "platform/PlatformError.h"

#include <limits>

namespace converter {

std::int16_t VersionNumber(const QString& appVer)
{
    QString text = appVer;
    text.remove(u'.');
    // Without its dots the text holds no fraction: the number is whole. A number of any length
    // reads as a double (or an infinity), so the range test below never meets an overflow.
    const double value = common::Val(text);
    if (!(value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max()))
        throw platform::PlatformError(platform::errnum::Overflow, QStringLiteral("frmMain"), QStringLiteral("Overflow"));
    return static_cast<std::int16_t>(value);
}

}  // namespace converter
