#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

// The transfer-time computation behind the TimeCalc window: plain functions over the texts of
// its two boxes and two unit lists.
namespace timecalc {

// The whole text, blanks around it allowed, as one number: first with "." as the decimal point
// (the only one the boxes let the user type), then by the locale's own rules. nullopt when
// neither reads it.
std::optional<double> localeReading(const QString& text, const QLocale& locale = QLocale());

// The working state of one computation, in the window's order: whole counts split off the
// seconds, and the four part texts.
struct CalcState {
    int calcSeconds = 0;
    int calcHours = 0;
    int calcMinutes = 0;
    std::uint64_t calcDays = 0;
    QString secondsText;
    QString hoursText;
    QString minutesText;
    QString daysText;
};

// Day counts from this one on are written as "at least" this many days: the whole sentence
// would neither fit the pane nor mean anything past two trillion years.
inline constexpr std::uint64_t DayLimit = 1'000'000'000'000'000;

// Whole days and the seconds of the last day split into hours, minutes and seconds, with the
// four part texts.
CalcState splitSeconds(std::uint64_t days, int secondsOfDay);

// What the status pane shows for the size and speed: nullopt while the input is incomplete
// (a box empty, ending in ".", or reading as 0), when the pane keeps what it shows; otherwise
// the Persian sentence of days, hours, minutes and seconds, computed exactly from the decimal
// texts. An unknown unit or an unreadable number counts as 0 seconds.
std::optional<QString> CalcTime(const QString& sizeText, const QString& speedText, const QString& sizeUnit,
                                const QString& speedUnit, const QLocale& locale = QLocale());

}  // namespace timecalc
