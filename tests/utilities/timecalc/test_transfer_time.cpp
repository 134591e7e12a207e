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
        {"", "100"}, {"100", ""}, {"12.", "100"}, {"100", "5."}, {"0", "100"}, {"100", "0"}, {"100", "0.0"},
        {"abc", "100"},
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
    EXPECT_EQ(CalcTime(QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("mb"), QStringLiteral("KBPS")), zero);
    EXPECT_EQ(CalcTime(QStringLiteral("100"), QStringLiteral("100"), QStringLiteral("MB"), QStringLiteral("PBPS")), zero);
    // A text the plain reading starts but the whole-text reading refuses.
    EXPECT_EQ(CalcTime(QStringLiteral("12abc"), QStringLiteral("1"), QStringLiteral("MB"), QStringLiteral("KBPS")), zero);
    // A result too large for a double.
    EXPECT_EQ(CalcTime(QStringLiteral("1e300"), QStringLiteral("1e-300"), QStringLiteral("TB"), QStringLiteral("BPS")),
              zero);
}

TEST(CalcTime, AHugeDayCountIsWrittenInPlainDigits)
{
    const std::optional<QString> s =
        CalcTime(QStringLiteral("1e15"), QStringLiteral("1"), QStringLiteral("TB"), QStringLiteral("BPS"));
    ASSERT_TRUE(s);
    const QString days = s->section(D, 0, 0);
    EXPECT_FALSE(days.contains(u'e'));
    EXPECT_GT(days.size(), 20);
    for (const QChar c : days)
        EXPECT_TRUE(c.isDigit());
}

TEST(CalcTime, ANegativeTimeHasNoSentence)
{
    // The change rule clears such texts first; the computation alone must not write "-1 days".
    EXPECT_FALSE(CalcTime(QStringLiteral("-5"), QStringLiteral("1"), QStringLiteral("MB"), QStringLiteral("KBPS")));
    EXPECT_FALSE(CalcTime(QStringLiteral("5"), QStringLiteral("-1"), QStringLiteral("MB"), QStringLiteral("KBPS")));
}

TEST(SplitSeconds, KeepsTheWorkingStateInRange)
{
    const timecalc::CalcState s = timecalc::splitSeconds(3 * 86400 + 23 * 3600 + 59 * 60 + 59.75);
    EXPECT_EQ(s.calcDays, 3);
    EXPECT_EQ(s.calcHours, 23);
    EXPECT_EQ(s.calcMinutes, 59);
    EXPECT_DOUBLE_EQ(s.calcSeconds, 59.75);
    EXPECT_EQ(s.secondsText, "59" + S);
}

TEST(NumberReadings, PlainReadingTakesTheNumberAtTheStart)
{
    const std::pair<const char*, double> table[] = {
        {"12abc", 12}, {"-5", -5}, {"abc", 0}, {"  7.25x", 7.25}, {"+3", 3}, {"1.2.3", 1.2},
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
        {"1.5", 1.5},       {" 12 ", 12},         {"12.", 12},  {"1e3", 1000}, {"-5", -5},
        {"1,5", 1.5},       // the locale's own decimal comma, pasted
        {"1.500", 1.5},     // never the locale's digit grouping: the boxes only know "."
        {"12abc", std::nullopt}, {".", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt},
    };
    for (const auto& [text, value] : table) {
        SCOPED_TRACE(text);
        EXPECT_EQ(timecalc::localeReading(QLatin1String(text), german), value);
    }
    EXPECT_EQ(timecalc::localeReading(QStringLiteral("1,5"), QLocale::c()), std::nullopt);
}

}  // namespace
