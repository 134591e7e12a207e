#include "converter/core/AppVersion.h"

#include "platform/PlatformError.h"

#include <limits>

namespace converter {

std::int16_t VersionNumber(const QString& appVer)
{
    QString text = appVer;
    text.remove(u'.');
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
            ++i;
    };
    skipBlanks();
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    bool overflow = false;
    // Past the 16-bit range the number is only read to its end, never multiplied further.
    for (skipBlanks(); i < text.size() && text[i] >= u'0' && text[i] <= u'9'; skipBlanks()) {
        if (!overflow) {
            value = value * 10 + (text[i].unicode() - u'0');
            overflow = value > 1'000'000;
        }
        ++i;
    }
    if (negative)
        value = -value;
    if (overflow || value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        throw platform::PlatformError(platform::errnum::Overflow, QStringLiteral("frmMain"), QStringLiteral("Overflow"));
    return static_cast<std::int16_t>(value);
}

}  // namespace converter
