/*
 * Checks the conversion between Shamsi and Miladi dates, which meet in the Julian Day number, and
 * the text functions built around it. Tables of fixed cases cover the accepted forms, unreadable
 * input and known day numbers. Loops over long runs of days then compare each day with its
 * neighbour, with the way back or with Qt's calendars, so a slip at a month or year end shows even
 * where no fixed case stands.
 */
#include "converter/core/ShamsiDate.h"

#include "support/FakeClock.h"

#include <QCalendar>
#include <QDate>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace ShamsiDate;

// Holds the three parts as int, which takes both the 16-bit results of the day conversions and the
// 32-bit results of SplitDate without narrowing.
struct Ymd {
    int y, m, d;
    bool operator==(const Ymd&) const = default;
};
// Lets a failed assertion print the date instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Ymd& v)
{
    return os << v.y << '/' << v.m << '/' << v.d;
}

Ymd shamsiOf(std::int32_t jdn)
{
    std::int16_t y = 0, m = 0, d = 0;
    JulianDayToShamsi(jdn, y, m, d);
    return {y, m, d};
}

Ymd miladiOf(std::int32_t jdn)
{
    std::int16_t y = 0, m = 0, d = 0;
    JulianDayToMiladi(jdn, y, m, d);
    return {y, m, d};
}

// Formats a day number without going through AddShamsiDays, so the day-by-day walk has an expected
// text of its own.
QString shamsiText(std::int32_t jdn)
{
    const Ymd v = shamsiOf(jdn);
    return DateText(v.y, v.m, v.d);
}

TEST(ShamsiDate, ConvertDate)
{
    // A Shamsi day past the end of its month is counted on: 1394/01/500 lies 499 days after
    // 1394/01/01, which is 2015/03/21, and so gives 2016/08/01. A Miladi day that its month does
    // not have, such as 2015/02/30, is unreadable instead.
    const struct {
        const char* text;
        int from, to;
        const char* result;
        Ymd numbers;
    } cases[] = {
        {"2015/12/26", Miladi, Shamsi, "1394/10/05", {1394, 10, 5}},
        {"12-26-2015", Miladi, Shamsi, "1394/10/05", {1394, 10, 5}},  // the form TodayDate hands over
        {"2015-12-26", Miladi, Shamsi, "1394/10/05", {1394, 10, 5}},
        {"1394/10/05", Shamsi, Miladi, "2015/12/26", {2015, 12, 26}},
        {"1394-10-05", Shamsi, Miladi, "2015/12/26", {2015, 12, 26}},
        {"1394/1/1", Shamsi, Miladi, "2015/03/21", {2015, 3, 21}},
        {"1394/02/31", Shamsi, Miladi, "2015/05/21", {2015, 5, 21}},  // days past 28 are added back
        {"1395/12/30", Shamsi, Miladi, "2017/03/20", {2017, 3, 20}},
        {"1394/01/500", Shamsi, Miladi, "2016/08/01", {2016, 8, 1}},
        {"1394/10/05", Shamsi, 7, "2015/12/26", {2015, 12, 26}},  // any kind but 1 is Miladi
        // Equal kinds: the input as it is, even when it is no date.
        {"1394/10/05", Shamsi, Shamsi, "1394/10/05", {0, 0, 0}},
        {"abc", Shamsi, Shamsi, "abc", {0, 0, 0}},
        {"2015/12/26", Miladi, 2, "2015/12/26", {0, 0, 0}},
        // Unreadable: 0/00/00.
        {"abc", Shamsi, Miladi, "0/00/00", {0, 0, 0}},
        {"abc", Miladi, Shamsi, "0/00/00", {0, 0, 0}},
        {"1394/10", Shamsi, Miladi, "0/00/00", {0, 0, 0}},
        {"1394/13/01", Shamsi, Miladi, "0/00/00", {0, 0, 0}},
        {"2015/02/30", Miladi, Shamsi, "0/00/00", {0, 0, 0}},
        {"26/12/2015", Miladi, Shamsi, "0/00/00", {0, 0, 0}},
        {"1394/01/40000", Shamsi, Miladi, "0/00/00", {0, 0, 0}},  // the day overflows 16 bits
    };
    for (const auto& c : cases) {
        // No case expects -9, so a part that the call leaves unset is noticed. Equal kinds and
        // unreadable texts must set all three to 0.
        std::int16_t y = -9, m = -9, d = -9;
        EXPECT_EQ(ConvertDate(QString::fromUtf8(c.text), c.from, c.to, y, m, d), QString::fromUtf8(c.result))
            << c.text << " " << c.from << "->" << c.to;
        EXPECT_EQ((Ymd{y, m, d}), c.numbers) << c.text;
    }
}

TEST(ShamsiDate, AddShamsiDays)
{
    // The month lengths decide the result: from 1394/12/15, 14 days reach 12/29, the last day of
    // that year, and the other 16 lead to 1395/01/16. Adding 0 days still rewrites a readable date
    // with two-digit month and day.
    const struct {
        const char* text;
        int days;
        const char* result;
    } cases[] = {
        {"1394/10/05", 30, "1394/11/05"},
        {"1394/12/29", 1, "1395/01/01"},
        {"1395/12/30", 1, "1396/01/01"},
        {"1395/01/01", -1, "1394/12/29"},
        {"1394/1/5", 0, "1394/01/05"},
        {"1394/06/31", 1, "1394/07/01"},
        {"1394/07/30", 1, "1394/08/01"},
        {"1394/12/15", 30, "1395/01/16"},
        {"1395/06/20", 30, "1395/07/19"},
        {"1395/07/20", 30, "1395/08/20"},
        // By the 2820-year arithmetic Esfand has 29 days in 1403 and 30 in 1404.
        {"1403/12/29", 1, "1404/01/01"},
        {"1404/12/29", 1, "1404/12/30"},
        {"1404/12/30", 1, "1405/01/01"},
        // What cannot be converted comes back unchanged.
        {"abc", 5, "abc"},
        {"", 1, ""},
        {"1394/01/40000", 1, "1394/01/40000"},
        {"1394/10/05", 3000000, "1394/10/05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddShamsiDays(QString::fromUtf8(c.text), c.days), QString::fromUtf8(c.result))
            << c.text << " " << c.days;
}

TEST(ShamsiDate, AddShamsiDaysFollowsADayByDayWalk)
{
    // The range runs from the first day of 1380 to the last day of 1405, so it crosses year ends
    // after an Esfand of 29 days and of 30.
    const std::int32_t first = ShamsiToJulianDay(1380, 1, 1);
    const std::int32_t last = ShamsiToJulianDay(1406, 1, 1);
    for (std::int32_t jdn = first; jdn < last; ++jdn) {
        const QString today = shamsiText(jdn);
        // ASSERT ends the walk at the first wrong day; a wrong year length would otherwise report
        // every day after it.
        ASSERT_EQ(AddShamsiDays(today, 1), shamsiText(jdn + 1)) << today.toStdString();
        ASSERT_EQ(AddShamsiDays(today, 30), shamsiText(jdn + 30)) << today.toStdString();
        ASSERT_EQ(AddShamsiDays(today, -1), shamsiText(jdn - 1)) << today.toStdString();
    }
}

TEST(ShamsiDate, TodayDateReadsTheClock)
{
    // One second before midnight still has to give the same day, and the midnight set below
    // already the next one, here the Shamsi new year.
    testsupport::FakeClock clock(QDateTime(QDate(2015, 12, 26), QTime(23, 59, 59)));
    EXPECT_EQ(TodayDate(Shamsi, clock), QStringLiteral("1394/10/05"));
    EXPECT_EQ(TodayDate(Miladi, clock), QStringLiteral("2015/12/26"));
    EXPECT_EQ(TodayDate(3, clock), QStringLiteral("2015/12/26"));
    clock.setNow(QDateTime(QDate(2016, 3, 20), QTime(0, 0)));
    EXPECT_EQ(TodayDate(Shamsi, clock), QStringLiteral("1395/01/01"));
    EXPECT_EQ(AddShamsiDays(TodayDate(Shamsi, clock), 30), QStringLiteral("1395/01/31"));
}

TEST(ShamsiDate, SplitDate)
{
    // Stands in no expected number from a text, so it marks the parts SplitDate did not touch. A
    // day too large for 32 bits leaves only the day unset, because year and month were stored
    // before it.
    constexpr int unset = -7;
    const struct {
        const char* text;
        bool three;
        Ymd numbers;
    } cases[] = {
        {"1394/10/05", true, {1394, 10, 5}},       {"1394-10-05", true, {1394, 10, 5}},
        {"1394\\10\\05", true, {1394, 10, 5}},     {"1394/10/05/7", true, {1394, 10, 5}},  // a fourth part is ignored
        {"1394/10", false, {unset, unset, unset}},                                         // no other separator to try
        {"1394-10", false, {1394, 10, unset}},  // the parts that exist are set
        {"", false, {unset, unset, unset}},        {"abc/def/ghi", true, {0, 0, 0}},
        {" 13 94 /10x/ -5", true, {1394, 10, -5}},  // blanks skipped, a number at the start
        {"1394/1.5/2.5", true, {1394, 2, 2}},       // halves to the even neighbour
        {"1394/10/1e1", true, {1394, 10, 10}},     {"1394/10/99999999999", false, {1394, 10, unset}},
    };
    for (const auto& c : cases) {
        std::int32_t y = unset, m = unset, d = unset;
        // The separator passed here occurs in none of the texts, yet they are split, so the result
        // does not depend on it.
        EXPECT_EQ(SplitDate(QString::fromUtf8(c.text), QStringLiteral("ignored"), y, m, d), c.three) << c.text;
        EXPECT_EQ((Ymd{y, m, d}), c.numbers) << c.text;
    }
}

TEST(ShamsiDate, ShamsiJulianDays)
{
    const struct {
        Ymd shamsi;
        std::int32_t jdn;
    } cases[] = {
        {{1394, 10, 5}, 2457383}, {{1394, 1, 1}, 2457103},
        {{1, 1, 1}, 1948321},     {{-1, 12, 29}, 1948320},  // there is no year 0
        {{475, 1, 1}, 2121446},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShamsiToJulianDay(c.shamsi.y, c.shamsi.m, c.shamsi.d), c.jdn) << c.shamsi;
        EXPECT_EQ(shamsiOf(c.jdn), c.shamsi) << c.jdn;
    }
    // From the first of Esfand to the next new year is the length of Esfand, which shows 1403 as a
    // common year and 1404 as a leap year.
    EXPECT_EQ(ShamsiToJulianDay(1404, 1, 1) - ShamsiToJulianDay(1403, 12, 1), 29);
    EXPECT_EQ(ShamsiToJulianDay(1405, 1, 1) - ShamsiToJulianDay(1404, 12, 1), 30);
    EXPECT_EQ(shamsiText(1948320), QStringLiteral("-1/12/29"));
}

TEST(ShamsiDate, MiladiJulianDays)
{
    // In 2015 the Julian calendar is 13 days behind, so the same date read in it falls 13 days
    // later: 2457396 against 2457383. Because 1582/10/05 is read that way too, it shares its
    // number with 1582/10/15.
    const struct {
        Ymd date;
        int calendarSwitch;
        std::int32_t jdn;
    } cases[] = {
        {{2015, 12, 26}, 1, 2457383}, {{2000, 1, 1}, 1, 2451545},   {{1582, 10, 15}, 1, 2299161},
        {{1582, 10, 4}, 1, 2299160},  {{1582, 10, 5}, 1, 2299161},  // 10-05 to 10-14 are read as dates of the Julian calendar
        {{1582, 10, 14}, 1, 2299170}, {{2015, 12, 26}, 0, 2457396},  // any other switch: always the Julian calendar
        {{-4712, 1, 1}, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MiladiToJulianDay(c.date.y, c.date.m, c.date.d, c.calendarSwitch), c.jdn) << c.date;
    EXPECT_EQ(JulianCalendarToJulianDay(2015, 12, 26), 2457396);

    // Two neighbouring day numbers lie on either side of the reform, so the date jumps from 10/04
    // to 10/15.
    EXPECT_EQ(miladiOf(2299160), (Ymd{1582, 10, 4}));
    EXPECT_EQ(miladiOf(2299161), (Ymd{1582, 10, 15}));
    EXPECT_EQ(miladiOf(2457383), (Ymd{2015, 12, 26}));
    std::int16_t y = 0, m = 0, d = 0;
    JulianDayToJulianCalendar(2457396, y, m, d);
    EXPECT_EQ((Ymd{y, m, d}), (Ymd{2015, 12, 26}));
}

// Every day of one whole 2820-year cycle from 475/1/1: the Julian Day comes back, each day
// follows the one before by the month lengths (31 six times, 30 five times, Esfand 29 or 30),
// and the cycle holds its 683 leap years.
TEST(ShamsiDate, ShamsiRoundTripDayByDay)
{
    const std::int32_t first = ShamsiToJulianDay(475, 1, 1);
    const std::int32_t last = ShamsiToJulianDay(475 + 2820, 1, 1);
    Ymd previous = shamsiOf(first);
    int leapYears = 0;
    // The last day is included because a leap year is counted on the step into the next year;
    // without it the final year of the cycle would be left out.
    for (std::int32_t jdn = first + 1; jdn <= last; ++jdn) {
        const Ymd v = shamsiOf(jdn);
        ASSERT_EQ(ShamsiToJulianDay(v.y, v.m, v.d), jdn) << v;
        // For Esfand 30 is only the upper limit; its true end, 29 or 30, is checked on the step
        // into the new year.
        const int longest = previous.m <= 6 ? 31 : 30;
        if (v.y == previous.y && v.m == previous.m) {
            ASSERT_EQ(v.d, previous.d + 1) << previous;
            ASSERT_LE(v.d, longest) << v;
        } else if (previous.m < 12) {
            ASSERT_EQ(v, (Ymd{previous.y, previous.m + 1, 1})) << previous;
            ASSERT_EQ(previous.d, longest) << previous;
        } else {
            ASSERT_EQ(v, (Ymd{previous.y + 1, 1, 1})) << previous;
            ASSERT_GE(previous.d, 29) << previous;
            if (previous.d == 30)
                ++leapYears;
        }
        previous = v;
    }
    EXPECT_EQ(leapYears, 683);
}

// Every day from the year 1000 to 3000, across the reform: the Julian Day comes back, and the
// date is that of the Julian calendar up to 1582-10-04 and of the Gregorian from 1582-10-15.
TEST(ShamsiDate, MiladiRoundTripAcrossTheReform)
{
    const QCalendar julian(QCalendar::System::Julian);
    const std::int32_t first = JulianCalendarToJulianDay(1000, 1, 1);
    const std::int32_t last = MiladiToJulianDay(3000, 1, 1, 1);
    for (std::int32_t jdn = first; jdn < last; ++jdn) {
        const Ymd v = miladiOf(jdn);
        ASSERT_EQ(MiladiToJulianDay(v.y, v.m, v.d, 1), jdn) << v;
        // QDate counts in the Gregorian calendar even before the reform and would call day 2299160
        // 1582-10-14, so up to that day the reference comes from Qt's Julian calendar.
        const QDate date = QDate::fromJulianDay(jdn);
        const Ymd reference = jdn <= 2299160 ? Ymd{julian.partsFromDate(date).year, julian.partsFromDate(date).month,
                                                   julian.partsFromDate(date).day}
                                             : Ymd{date.year(), date.month(), date.day()};
        ASSERT_EQ(v, reference) << jdn;
    }
}

TEST(ShamsiDate, RoundUpGoesAwayFromZero)
{
    // A quotient without remainder must not be raised: 186 / 31 is exactly 6 and stays 6, while
    // 0.0001 already gives 1.
    const struct {
        float x;
        std::int32_t result;
    } cases[] = {{2.1f, 3}, {-2.1f, -3}, {0.f, 0}, {3.f, 3}, {0.0001f, 1}, {-0.5f, -1}, {186.f / 31.f, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundUp(c.x), c.result) << c.x;
}

TEST(ShamsiDate, OverflowIsAnErrorOfTheCalculation)
{
    // Starting at 1 makes a partly written result visible in the comparison after the three
    // throws.
    std::int16_t y = 1, m = 1, d = 1;
    EXPECT_THROW(JulianDayToMiladi(std::numeric_limits<std::int32_t>::max(), y, m, d), CalculationError);
    // 200000000 days are more than 547000 years, far above the 32767 that the year can hold.
    EXPECT_THROW(JulianDayToShamsi(200000000, y, m, d), CalculationError);  // year beyond 16 bits
    EXPECT_THROW(JulianDayToJulianCalendar(200000000, y, m, d), CalculationError);
    EXPECT_EQ((Ymd{y, m, d}), (Ymd{1, 1, 1}));  // a failed calculation hands back nothing
    // 3e9 is above the largest 32-bit integer and NaN has no integer value; C++ leaves both
    // conversions undefined, so they have to be caught before the cast.
    EXPECT_THROW(RoundUp(3e9f), CalculationError);
    EXPECT_THROW(RoundUp(std::nanf("")), CalculationError);
}

}  // namespace
