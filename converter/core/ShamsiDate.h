#pragma once

#include "platform/win/Clock.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

// ShamsiDate: dates of the Persian solar calendar, converted through the Julian Day Number.
//
// Date text: year "/" month "/" day; the year in plain decimal ("-" when negative), month and
// day with a leading "0" below 10 (1394/10/05, 2015/12/26).
//
// Gregorian texts that the date reader inside ConvertDate accepts (blanks around the whole text
// allowed, one separator kind per text, digits 0-9 only, years 100 to 9999, a real Gregorian day):
//   year-first  Y/M/D or Y-M-D   (3 or 4 year digits, 1 or 2 for month and day)
//   month-first M/D/Y or M-D-Y   (1 or 2 digits for month and day, 3 or 4 for the year)
// TodayDate hands it today as "MM-dd-yyyy"; AddShamsiDays writes its Gregorian date as "yyyy/MM/dd".
namespace ShamsiDate {

// Calendar kinds: only Shamsi is tested for; every other value is Miladi (Gregorian).
inline constexpr std::int32_t Shamsi = 1;
inline constexpr std::int32_t Miladi = 0;

// An intermediate value beyond 32 bits or a year, month or day beyond 16 bits. The calculation
// procedures throw it; the calendar procedures that call them turn it into their fallback.
class CalculationError : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

// Today's date of the clock: Shamsi when kind is 1, else Gregorian.
QString TodayDate(std::int32_t kind, const platform::Clock& clock = platform::systemClock());

// The Shamsi date `days` calendar days after the given one; the input unchanged when it cannot
// be converted.
QString AddShamsiDays(const QString& shamsiDate, std::int32_t days);

// The date converted from one calendar kind to the other, handing back its numbers; the input
// unchanged (and 0, 0, 0) when the kinds are equal; 0/00/00 when the text cannot be read.
QString ConvertDate(const QString& date, std::int32_t fromKind, std::int32_t toKind, std::int16_t& year,
                    std::int16_t& month, std::int16_t& day);
QString ConvertDate(const QString& date, std::int32_t fromKind, std::int32_t toKind);

// Splits at "/", else "-", else "\" (the separator argument is not looked at). True when there
// are three parts; the numbers of the parts that exist are set, parts after the third ignored.
bool SplitDate(const QString& text, const QString& separator, std::int32_t& year, std::int32_t& month,
               std::int32_t& day);

// The calculation procedures; each throws CalculationError on overflow.
std::int32_t ShamsiToJulianDay(std::int16_t year, std::int16_t month, std::int16_t day);
void JulianDayToShamsi(std::int32_t jdn, std::int16_t& year, std::int16_t& month, std::int16_t& day);
// calendarSwitch 1: Gregorian from 1582-10-15 on, the Julian calendar before; else always Julian.
std::int32_t MiladiToJulianDay(std::int16_t year, std::int16_t month, std::int16_t day, std::int16_t calendarSwitch);
std::int32_t JulianCalendarToJulianDay(std::int16_t year, std::int16_t month, std::int16_t day);
// Gregorian after JDN 2299160, the Julian calendar up to it.
void JulianDayToMiladi(std::int32_t jdn, std::int16_t& year, std::int16_t& month, std::int16_t& day);
void JulianDayToJulianCalendar(std::int32_t jdn, std::int16_t& year, std::int16_t& month, std::int16_t& day);
// Rounds away from zero: 2.1 gives 3, -2.1 gives -3.
std::int32_t RoundUp(float x);

// The date text of a year, month and day.
QString DateText(int year, int month, int day);

}  // namespace ShamsiDate
