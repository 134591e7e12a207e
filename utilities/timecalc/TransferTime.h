#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// The transfer-time computation behind the TimeCalc window: plain functions over the texts of
// its two boxes and two unit lists.
namespace timecalc {

// The whole text, blanks around it allowed, as one number: first with "." as the decimal point
// (the only one the boxes let the user type), then by the locale's own rules. nullopt when
// neither reads it.
std::optional<double> localeReading(const QString& text, const QLocale& locale = QLocale());

// The working state of one computation, in the window's order.
struct CalcState {
    double calcSeconds = 0;
    double calcHours = 0;
    double calcMinutes = 0;
    double calcDays = 0;
    QString secondsText;
    QString hoursText;
    QString minutesText;
    QString daysText;
};

// Seconds split into days, hours, minutes and the seconds left, with the four part texts.
CalcState splitSeconds(double seconds);

// What the status pane shows for the size and speed: nullopt while the input is incomplete
// (a box empty, ending in ".", or reading as 0), when the pane keeps what it shows; otherwise
// the Persian sentence of days, hours, minutes and seconds. An unknown unit, an unreadable
// number or a result that is no finite number counts as 0 seconds.
std::optional<QString> CalcTime(const QString& sizeText, const QString& speedText, const QString& sizeUnit,
                                const QString& speedUnit, const QLocale& locale = QLocale());

}  // namespace timecalc
