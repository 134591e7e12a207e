// The transfer-time computation over the texts of the window's boxes and unit lists.
#include "utilities/timecalc/TransferTime.h"

#include "common/Val.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using timecalc::CalcTime;

const QString D = QStringLiteral(" روز و ");
const QString H = QStringLiteral(" ساعت و ");
const QString M = QStringLiteral(" دقيقه و ");
const QString S = QStringLiteral(" ثانيه .");

struct Worked {
    const char *size, *sizeUnit, *speed, *speedUnit;
    QString sentence;
};

TEST(CalcTime, GivesTheWorkedResults)
{
    const Worked table[] = {
        {"100", "MB", "100", "KBPS", "17" + M + "4" + S},
        {"700", "MB", "56", "KBPS", "3" + H + "33" + M + "20" + S},
        {"10", "MB", "3", "KBPS", "56" + M + "53" + S},  // the 0.33 s left over are dropped
        {"3600", "B", "1", "BPS", "1" + H + "0" + S},    // zero minutes left out, zero seconds kept
        {"1", "GB", "1", "KBPS", "12" + D + "3" + H + "16" + M + "16" + S},
        {"1", "TB", "1", "BPS", "12725829" + D + "36" + M + "16" + S},
        {"1", "B", "1", "KBPS", "0" + S},
        {"1.5", "KB", "0.5", "BPS", "51" + M + "12" + S},
        {"86400", "B", "1", "BPS", "1" + D + "0" + S},
    };
    for (const Worked& w : table) {
        SCOPED_TRACE(std::string(w.size) + " " + w.sizeUnit + " at " + w.speed + " " + w.speedUnit);
        EXPECT_EQ(CalcTime(QLatin1String(w.size), QLatin1String(w.speed), QLatin1String(w.sizeUnit),
                           QLatin1String(w.speedUnit)),
                  w.sentence);
    }
}

TEST(CalcTime, UnitsMovedUpTogetherGiveTheSameSentence)
{
    const QString expected = "17" + M + "4" + S;
    const char* sizes[] = {"B", "KB", "MB", "GB", "TB"};
    const char* speeds[] = {"BPS", "KBPS", "MBPS", "GBPS", "TBPS"};
    for (int i = 1; i < 5; ++i) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_EQ(CalcTime(QStringLiteral("100"), QStringLiteral("100"), QLatin1String(sizes[i]),
                           QLatin1String(speeds[i - 1])),
                  expected);
    }
}

TEST(CalcTime, AnIncompleteInputLeavesThePaneAsItIs)
{
    const char* incomplete[][2] = {
        {"", "100"},  {"100", ""},  {"12.", "100"}, {"100", "5."},
        {"0", "100"}, {"100", "0"}, {"100", "0.0"}, {"abc", "100"},
    };
    for (const auto& c : incomplete) {
        SCOPED_TRACE(std::string(c[0]) + " / " + c[1]);
        EXPECT_FALSE(CalcTime(QLatin1String(c[0]), QLatin1String(c[1]), QStringLiteral("MB"), QStringLiteral("KBPS")));
    }
}

TEST(CalcTime, WhatCannotBeComputedShowsZeroSeconds)
{
    const QString zero = "0" + S;
    // A unit that is none of the five, in other letter case too.
    EXPECT_EQ(CalcTime(QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("mb"), QStringLiteral("KBPS")),
              zero);
    EXPECT_EQ(CalcTime(QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("MB"), QStringLiteral("PBPS")),
              zero);
    // A text the plain reading starts but the whole-text reading refuses.
    EXPECT_EQ(CalcTime(QStringLiteral("12abc"), QStringLiteral("1"), QStringLiteral("MB"), QStringLiteral("KBPS")),
              zero);
}

// Every value the boxes take, typed or pasted, gives the exact sentence: digits a double would
// round away stay right, and a day count too long to write says at least how many days it is.
TEST(CalcTime, LargeAndLongValuesGiveTheExactSentence)
{
    const QString atLeast = QStringLiteral("حداقل 1000000000000000 روز .");
    const Worked table[] = {
        // A double reads 0.3 and 0.1 a little off and gives 3071.9999... s.
        {"0.3", "KB", "0.1", "BPS", "51" + M + "12" + S},
        {"4.2", "GB", "0.7", "BPS", "74565" + D + "9" + H + "42" + M + "24" + S},
        {"59.9999999999999999999", "B", "1", "BPS", "59" + S},
        {"1", "B", "0.999999999999999999999", "BPS", "1" + S},
        // Past 2^53 seconds a double drops the last second.
        {"9007199254740993", "B", "1", "BPS", "104249991374" + D + "7" + H + "36" + M + "33" + S},
        {"123456789012345678", "MB", "3", "KBPS", "487730524493217" + D + "11" + H + "50" + M + "24" + S},
        {"1e19", "B", "1", "BPS", "115740740740740" + D + "17" + H + "46" + M + "40" + S},
        // The largest day count written out, one second short of the next day.
        {"86399999999999999999", "B", "1", "BPS", "999999999999999" + D + "23" + H + "59" + M + "59" + S},
        {"86400000000000000000", "B", "1", "BPS", atLeast},
        {"1e15", "TB", "1", "BPS", atLeast},
        {"1e300", "TB", "1e-300", "BPS", atLeast},
        {"1.7e308", "TB", "4.9e-324", "BPS", atLeast},
        {"1e-300", "B", "1", "BPS", "0" + S},
        {"1", "B", "1e300", "TBPS", "0" + S},
    };
    for (const Worked& w : table) {
        SCOPED_TRACE(std::string(w.size) + " " + w.sizeUnit + " at " + w.speed + " " + w.speedUnit);
        const std::optional<QString> sentence = CalcTime(QLatin1String(w.size), QLatin1String(w.speed),
                                                         QLatin1String(w.sizeUnit), QLatin1String(w.speedUnit));
        EXPECT_EQ(sentence, w.sentence);
    }
    // A long typed fraction is read to its last digit.
    const QString longSize = QStringLiteral("86399.") + QString(3000, u'9');
    EXPECT_EQ(CalcTime(longSize, QStringLiteral("1"), QStringLiteral("B"), QStringLiteral("BPS")),
              "23" + H + "59" + M + "59" + S);
    // The locale's own forms are read exactly too.
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(CalcTime(QStringLiteral("4,2"), QStringLiteral("7"), QStringLiteral("GB"), QStringLiteral("BPS"), german),
              "7456" + D + "12" + H + "58" + M + "14" + S);
}

TEST(CalcTime, ANegativeTimeHasNoSentence)
{
    // The change rule clears such texts first; the computation alone must not write "-1 days".
    EXPECT_FALSE(CalcTime(QStringLiteral("-5"), QStringLiteral("1"), QStringLiteral("MB"), QStringLiteral("KBPS")));
    EXPECT_FALSE(CalcTime(QStringLiteral("5"), QStringLiteral("-1"), QStringLiteral("MB"), QStringLiteral("KBPS")));
}

TEST(SplitSeconds, KeepsTheWorkingStateInRange)
{
    const timecalc::CalcState s = timecalc::splitSeconds(3, 23 * 3600 + 59 * 60 + 59);
    EXPECT_EQ(s.calcDays, 3u);
    EXPECT_EQ(s.calcHours, 23);
    EXPECT_EQ(s.calcMinutes, 59);
    EXPECT_EQ(s.calcSeconds, 59);
    EXPECT_EQ(s.daysText + s.hoursText + s.minutesText + s.secondsText, "3" + D + "23" + H + "59" + M + "59" + S);
    const timecalc::CalcState zero = timecalc::splitSeconds(0, 0);
    EXPECT_EQ(zero.daysText + zero.hoursText + zero.minutesText + zero.secondsText, "0" + S);
}

TEST(NumberReadings, PlainReadingTakesTheNumberAtTheStart)
{
    const std::pair<const char*, double> table[] = {
        {"12abc", 12}, {"-5", -5},  {"abc", 0}, {"  7.25x", 7.25}, {"+3", 3},  {"1.2.3", 1.2},
        {"12.", 12},   {".5", 0.5}, {"", 0},    {"-", 0},          {"1e3", 1}, {"-0.5", -0.5},
    };
    for (const auto& [text, value] : table) {
        SCOPED_TRACE(text);
        EXPECT_DOUBLE_EQ(common::Val(QLatin1String(text)), value);
    }
}

TEST(NumberReadings, TheWholeTextReadingTakesAFullStopInAnyLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const std::pair<const char*, std::optional<double>> table[] = {
        {"1.5", 1.5},
        {" 12 ", 12},
        {"12.", 12},
        {"1e3", 1000},
        {"-5", -5},
        {"1,5", 1.5},    // the locale's own decimal comma, pasted
        {"1.500", 1.5},  // never the locale's digit grouping: the boxes only know "."
        {"12abc", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
    };
    for (const auto& [text, value] : table) {
        SCOPED_TRACE(text);
        EXPECT_EQ(timecalc::localeReading(QLatin1String(text), german), value);
    }
    EXPECT_EQ(timecalc::localeReading(QStringLiteral("1,5"), QLocale::c()), std::nullopt);
}

}  // namespace
