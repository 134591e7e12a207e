/*
 * Turns byte counts into size texts and cuts file paths into parts. The texts are first built with
 * "." and then given the locale's decimal separator. ParseSize and ParsePath work inside a trap
 * step and fill a result declared outside it, so a step that throws leaves that result empty.
 */
#include "common/modParseSizeAndPath.h"

#include "common/Trap.h"
#include "platform/PlatformError.h"
#include "platform/win/Paths.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace common {
namespace {

const QString kModule = QStringLiteral("Module | modParseSizeAndPath");

// The run time's answer to a part of a text that does not exist.
constexpr std::int32_t kInvalidProcedureCall = 5;

// ASCII digits with the locale's decimal separator, never its digits or group separators.
QString withLocaleDecimal(QString text)
{
    const QString point = QLocale().decimalPoint();
    // QString::number writes "." in every locale, so only this one character needs replacing.
    if (point != u".")
        text.replace(u'.', point);
    return text;
}

[[noreturn]] void invalidCall()
{
    throw platform::PlatformError(kInvalidProcedureCall, QStringLiteral("modParseSizeAndPath"),
                                  QStringLiteral("Invalid procedure call or argument"));
}

}  // namespace

QString FormatTwoDecimals(double value)
{
    return withLocaleDecimal(QString::number(value, 'f', 2));
}

QString ParseSize(double bytes)
{
    struct Unit {
        double from;
        const char* suffix;
    };
    static constexpr std::array<Unit, 4> kUnits{{
        {1099511627776.0, " TB"},
        {1073741824.0, " GB"},
        {1048576.0, " MB"},
        {1024.0, " KB"},
    }};
    QString result;
    Trap trap(QStringLiteral("ParseSize"), kModule);
    trap.step([&] {
        // NaN fails every comparison below and would be printed as a byte count, so it is refused
        // here together with the infinities.
        if (!std::isfinite(bytes))
            throw platform::PlatformError(platform::errnum::Overflow, QStringLiteral("modParseSizeAndPath"),
                                          QStringLiteral("Overflow"));
        // The largest unit comes first, so the first match is the right one: 1536 passes over TB,
        // GB and MB and gives 1536 / 1024 = "1.50 KB". The unit is chosen before rounding, so
        // 1048575 reads "1024.00 KB".
        for (const Unit& unit : kUnits) {
            if (bytes >= unit.from) {
                result = FormatTwoDecimals(bytes / unit.from) + QLatin1String(unit.suffix);
                return;
            }
        }
        // Reached below 1024, negative values included; 15 significant digits print whole counts
        // without a fraction.
        result = withLocaleDecimal(QString::number(bytes, 'g', 15)) + QStringLiteral(" Bytes ");
    });
    return result;
}

QString ParsePath(const QString& path, int mode)
{
    if (path.isEmpty())
        return QString();
    const QChar sep = platform::PathSeparator;
    const qsizetype lastSep = path.lastIndexOf(sep);
    QString result;
    Trap trap(QStringLiteral("ParsePath"), kModule);
    trap.step([&] {
        switch (mode) {
        case 0: {
            // A path without a dot comes back whole.
            const qsizetype dot = path.lastIndexOf(u'.');
            result = dot < 0 ? path : path.mid(dot + 1);
            break;
        }
        case 1:
            // Without a separator lastSep is -1, so the copy starts at 0 and takes the whole path.
            result = path.mid(lastSep + 1);
            break;
        case 2:
            if (lastSep < 0)
                invalidCall();
            result = path.left(lastSep + 1);
            break;
        case 3: {
            const QString last = path.mid(lastSep + 1);
            if (last.isEmpty())
                invalidCall();
            // The first dot ends the name, while mode 0 looks for the last: "archive.tar.gz" gives
            // "archive" here and "gz" there.
            const qsizetype dot = last.indexOf(u'.');
            result = dot < 0 ? last : last.left(dot);
            break;
        }
        default:
            result = path;
        }
    });
    return result;
}

}  // namespace common
