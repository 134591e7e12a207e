#include "utilities/timecalc/TransferTime.h"

#include "utilities/timecalc/frmDlSpeedCalcTexts.h"

#include "common/Val.h"

#include <cmath>
#include <span>

namespace timecalc {
namespace {

constexpr double kUnitStep = 1024;

int unitIndex(std::span<const QStringView> units, const QString& text)
{
    for (std::size_t i = 0; i < units.size(); ++i)
        if (text == units[i])
            return int(i);
    return -1;
}

// A whole number in plain decimal digits; huge day counts are written out in full.
QString wholeNumber(double value)
{
    return QString::number(value, 'f', 0);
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

CalcState splitSeconds(double seconds)
{
    CalcState s;
    s.calcSeconds = seconds;
    // Division, not counting down: a transfer of twelve million days is split as fast as one of a minute.
    s.calcDays = std::floor(s.calcSeconds / 86400);
    s.calcSeconds -= s.calcDays * 86400;
    s.calcHours = std::floor(s.calcSeconds / 3600);
    s.calcSeconds -= s.calcHours * 3600;
    s.calcMinutes = std::floor(s.calcSeconds / 60);
    s.calcSeconds -= s.calcMinutes * 60;

    if (s.calcDays != 0)
        s.daysText = wholeNumber(s.calcDays) + texts::DaysPart.toString();
    if (s.calcHours != 0)
        s.hoursText = wholeNumber(s.calcHours) + texts::HoursPart.toString();
    if (s.calcMinutes != 0)
        s.minutesText = wholeNumber(s.calcMinutes) + texts::MinutesPart.toString();
    s.secondsText = wholeNumber(std::floor(s.calcSeconds)) + texts::SecondsPart.toString();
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

    double seconds = 0;
    const int i = unitIndex(texts::SizeUnits, sizeUnit);
    const int j = unitIndex(texts::SpeedUnits, speedUnit);
    const std::optional<double> size = localeReading(sizeText, locale);
    const std::optional<double> speed = localeReading(speedText, locale);
    if (i >= 0 && j >= 0 && size && speed) {
        const double result = *size * std::pow(kUnitStep, i - j) / *speed;
        if (std::isfinite(result))
            seconds = result;
    }
    // A negative time only comes from a pasted text that the two readings take differently;
    // it has no sentence, so the pane keeps its text.
    if (seconds < 0)
        return std::nullopt;

    const CalcState s = splitSeconds(seconds);
    return s.daysText + s.hoursText + s.minutesText + s.secondsText;
}

}  // namespace timecalc
