/*
 * Splits the launch text into fields and converts single values to integers and flags.
 * launchFields is the gate: its caller gets either nothing or a list whose indexes 0 to 9 exist
 * and can be read unchecked. The converters throw PlatformError for a value they cannot represent,
 * so no substitute value reaches the caller.
 */
#include "transfer/sendagent/LaunchLine.h"

#include "common/Trim.h"
#include "platform/PlatformError.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace sendagent {
namespace {

constexpr std::int32_t kTypeMismatch = 13;

}  // namespace

std::optional<QStringList> launchFields(const QString& argumentText, const QString& token)
{
    if (common::trimBlanks(argumentText).isEmpty())
        return std::nullopt;
    // Empty fields keep their place: "a****b" splits into "a", "" and "b".
    const QStringList fields = argumentText.split(kFieldSeparator.toString());
    const bool wrongToken = common::trimBlanks(fields.at(0)) != token;
    const bool tooFew = fields.size() < kFieldCount;
    if (wrongToken || tooFew)
        return std::nullopt;
    return fields;
}

std::int32_t toLong(double value)
{
    const double rounded = std::nearbyint(value);  // the default rounding mode: halves to even
    // Checked after rounding: 2147483647.4 fits, 2147483647.5 rounds to 2147483648 and throws. NaN
    // passes both comparisons, so only isfinite keeps it from the cast.
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max())
        throw platform::PlatformError(platform::errnum::Overflow, QStringLiteral("SendAgent"),
                                      QStringLiteral("Overflow"));
    return static_cast<std::int32_t>(rounded);
}

bool toBoolean(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    // A number in decimal notation; "nan", "inf" and the like are words, not numbers.
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!number.match(t).hasMatch())
        throw platform::PlatformError(kTypeMismatch, QStringLiteral("SendAgent"), QStringLiteral("Type mismatch"));
    return t.toDouble() != 0;
}

}  // namespace sendagent
