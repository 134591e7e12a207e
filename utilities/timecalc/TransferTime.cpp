#include "utilities/timecalc/TransferTime.h"

#include "utilities/timecalc/ExactQuotient.h"
#include "utilities/timecalc/frmDlSpeedCalcTexts.h"

#include "common/Val.h"

#include <span>

namespace timecalc {
namespace {

int unitIndex(std::span<const QStringView> units, const QString& text)
{
    for (std::size_t i = 0; i < units.size(); ++i)
        if (text == units[i])
            return int(i);
    return -1;
}

// The decimal a text the locale reading takes stands for, digit for digit; a form that only the
// locale's double reading knows is read from that double.
std::optional<ExactDecimal> exactNumber(const QString& text, const QLocale& locale)
{
    const std::optional<double> value = localeReading(text, locale);
    if (!value)
        return std::nullopt;
    if (std::optional<ExactDecimal> exact = exactReading(text, locale))
        return exact;
    return exactReading(QString::number(*value, 'g', 17), QLocale::c());
}

}  // namespace

std::optional<double> localeReading(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double value = c.toDouble(trimmed, &ok);
    if (ok)
        return value;
    value = locale.toDouble(trimmed, &ok);
    if (ok)
        return value;
    return std::nullopt;
}

CalcState splitSeconds(std::uint64_t days, int secondsOfDay)
{
    CalcState s;
    s.calcDays = days;
    s.calcHours = secondsOfDay / 3600;
    s.calcMinutes = secondsOfDay % 3600 / 60;
    s.calcSeconds = secondsOfDay % 60;

    if (s.calcDays != 0)
        s.daysText = QString::number(s.calcDays) + texts::DaysPart.toString();
    if (s.calcHours != 0)
        s.hoursText = QString::number(s.calcHours) + texts::HoursPart.toString();
    if (s.calcMinutes != 0)
        s.minutesText = QString::number(s.calcMinutes) + texts::MinutesPart.toString();
    s.secondsText = QString::number(s.calcSeconds) + texts::SecondsPart.toString();
    return s;
}

std::optional<QString> CalcTime(const QString& sizeText, const QString& speedText, const QString& sizeUnit,
                                const QString& speedUnit, const QLocale& locale)
{
    if (sizeText.isEmpty() || speedText.isEmpty())
        return std::nullopt;
    // The user is still typing the decimals.
    if (sizeText.endsWith(u'.') || speedText.endsWith(u'.'))
        return std::nullopt;
    if (common::Val(sizeText) == 0 || common::Val(speedText) == 0)
        return std::nullopt;

    WholeDuration time;
    const int i = unitIndex(texts::SizeUnits, sizeUnit);
    const int j = unitIndex(texts::SpeedUnits, speedUnit);
    const std::optional<ExactDecimal> size = exactNumber(sizeText, locale);
    const std::optional<ExactDecimal> speed = exactNumber(speedText, locale);
    if (i >= 0 && j >= 0 && size && speed) {
        // A negative time only comes from a pasted text that the two readings take differently;
        // it has no sentence, so the pane keeps its text.
        if ((size->negative && !size->digits.isEmpty()) || (speed->negative && !speed->digits.isEmpty()))
            return std::nullopt;
        // No speed at all gives no time to write.
        if (!speed->digits.isEmpty()) {
            const std::optional<WholeDuration> exact = wholeDuration(*size, i - j, *speed, DayLimit);
            if (!exact)
                return texts::AtLeast.toString() + QString::number(DayLimit) + texts::DaysEnd.toString();
            time = *exact;
        }
    }
    const CalcState s = splitSeconds(time.days, time.secondsOfDay);
    return s.daysText + s.hoursText + s.minutesText + s.secondsText;
}

}  // namespace timecalc
