/*
 * Checks the pure functions that turn a launch line into settings, build the push header and
 * format the window's figures, with no socket or form involved. The launch tests follow a line's
 * path: it is split into fields, then single fields become a chunk size, a number or a hidden mode
 * flag. Each test stands alone; the one piece of shared state touched is the default locale, which
 * the last test changes and puts back.
 */
#include "common/Val.h"
#include "transfer/sendagent/DisplayFigures.h"
#include "transfer/sendagent/LaunchLine.h"
#include "transfer/sendagent/PushHeader.h"

#include "platform/PlatformError.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>

using namespace sendagent;

namespace {

const QString kToken = QStringLiteral("Vtx Send Agent A");

// Builds a line of exactly `fields` fields: `first`, then f1, f2 and so on, so the field at index
// 9 reads "f9" and a shifted split shows up.
QString line(const QString& first, int fields)
{
    QStringList f{first};
    for (int i = 1; i < fields; ++i)
        f << QStringLiteral("f%1").arg(i);
    return f.join(QStringLiteral("**"));
}

TEST(LaunchLine, EndsAtOnceUnlessTheTokenAndTenFieldsAreThere)
{
    EXPECT_FALSE(launchFields(QString(), kToken));
    EXPECT_FALSE(launchFields(QStringLiteral("   "), kToken));
    // The token is matched case-sensitively, and nine fields are one too few.
    EXPECT_FALSE(launchFields(line(QStringLiteral("vtx send agent a"), 10), kToken));
    EXPECT_FALSE(launchFields(line(kToken, 9), kToken));
    EXPECT_FALSE(launchFields(line(QStringLiteral("Vtx Send Agent"), 10), kToken));

    const auto padded = launchFields(line(QStringLiteral("  Vtx Send Agent A "), 10), kToken);
    // ASSERT rather than EXPECT, since the lines below dereference the optional.
    ASSERT_TRUE(padded);
    EXPECT_EQ(padded->size(), 10);
    EXPECT_EQ(padded->at(9), QStringLiteral("f9"));
    const auto eleven = launchFields(line(kToken, 11), kToken);
    ASSERT_TRUE(eleven);
    EXPECT_EQ(eleven->at(9), QStringLiteral("f9"));

    // A single "*" inside a field is no separator; empty fields count.
    const auto fields = launchFields(kToken + QStringLiteral("**h**C:\\a*b.txt**************1"), kToken);
    // The fourteen asterisks are seven separators, leaving indexes 3 to 8 empty and putting "1" at
    // index 9, the tenth field.
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->at(2), QStringLiteral("C:\\a*b.txt"));
    EXPECT_EQ(fields->at(9), QStringLiteral("1"));
}

TEST(LaunchLine, ChunkSizeFromTheKibField)
{
    // Follows the field through Val, the scaling to bytes and the rounding; nullopt stands for an
    // overflow in toLong. "0.5" gives 512 bytes, which still yields the default, while "1" gives
    // 1024 and is kept.
    auto chunk = [](const char* field) -> std::optional<std::int32_t> {
        try {
            return effectiveChunkSize(toLong(common::Val(QString::fromLatin1(field)) * 1024));
        } catch (const platform::PlatformError& e) {
            EXPECT_EQ(e.number(), platform::errnum::Overflow);
            return std::nullopt;  // the read fails and leaves 0, which becomes the default
        }
    };
    const struct {
        const char* field;
        std::optional<std::int32_t> bytes;
    } cases[] = {
        {"", 7168},
        {"0", 7168},
        {"0.5", 7168},
        {"-2", 7168},
        {"1", 1024},
        {"64", 65536},
        {" 6 4 KiB", 65536},
        {"1.5", 1536},
        {"7", 7168},
        {"abc", 7168},
        {"16384", kMaxChunk},
        {"100000", kMaxChunk},
        {"2097152", std::nullopt},  // 2^31 once multiplied by 1024
    };
    for (const auto& c : cases)
        EXPECT_EQ(chunk(c.field), c.bytes) << c.field;
}

TEST(LaunchLine, NumbersAreReadAndRoundedAsTheRunTimeDoes)
{
    EXPECT_EQ(common::Val(QStringLiteral(" 80 ")), 80);
    EXPECT_EQ(common::Val(QStringLiteral("1e3x")), 1);
    EXPECT_EQ(common::Val(QStringLiteral("12,5")), 12);
    EXPECT_EQ(common::Val(QStringLiteral("-.5")), -0.5);
    EXPECT_EQ(common::Val(QStringLiteral(".")), 0);
    EXPECT_EQ(toLong(80.5), 80);
    EXPECT_EQ(toLong(81.5), 82);
    EXPECT_EQ(toLong(-2.5), -2);
    // Rounds to 2147483648, one past the largest 32-bit value, whereas the lowest value below
    // still fits.
    EXPECT_THROW(toLong(2147483647.5), platform::PlatformError);
    EXPECT_EQ(toLong(-2147483648.0), -2147483647 - 1);
}

TEST(LaunchLine, HiddenModeField)
{
    for (const char* yes : {"True", "true", "TRUE", "1", "-1", "2.5", " 1e3 ", ".5"})
        EXPECT_TRUE(toBoolean(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"False", "false", "0", "-0.0"})
        EXPECT_FALSE(toBoolean(QString::fromLatin1(no))) << no;
    // Text that is neither a whole number nor True or False throws instead of counting as false;
    // unlike Val, a numeric prefix such as "1x" is not enough.
    for (const char* neither : {"", "yes", "Truee", "1x", "nan", "NaN", "inf", "-Infinity", "0x1", "1e", "."})
        EXPECT_THROW(toBoolean(QString::fromLatin1(neither)), platform::PlatformError) << neither;
}

TEST(PushHeader, TextsInTheCodePage)
{
    EXPECT_EQ(pushHeaderSize(10000), QByteArray("10000,"));
    EXPECT_EQ(pushHeaderSize(0), QByteArray("0,"));
    // Colons in the folder become asterisks because a colon ends the names; "<>" parts folder from
    // file name.
    EXPECT_EQ(pushHeaderNames(QStringLiteral("C:\\Down\\D:x"), QStringLiteral("a b.txt")),
              QByteArray("C*\\Down\\D*x<>a b.txt:"));
    // The Arabic letter has a single byte in the code page, 0xDD; the snowman has none and becomes
    // "?".
    EXPECT_EQ(pushHeaderNames(QString(), QStringLiteral("\u0641\u2603.txt")), QByteArray("<>\xdd?.txt:"));
}

TEST(PushHeader, RefusesWhatTheHeaderCannotCarry)
{
    EXPECT_TRUE(pushRefusal(0, QStringLiteral("a.txt")).isEmpty());
    // The limit itself is still accepted; one byte more is refused.
    EXPECT_TRUE(pushRefusal(kMaxFileLen, QStringLiteral("a.txt")).isEmpty());
    EXPECT_FALSE(pushRefusal(kMaxFileLen + 1, QStringLiteral("a.txt")).isEmpty());
    EXPECT_FALSE(pushRefusal(5, QStringLiteral("a:b.txt")).isEmpty());
    EXPECT_FALSE(pushRefusal(5, QString()).isEmpty());
}

TEST(DisplayFigures, TimesAndShares)
{
    EXPECT_EQ(timeText(3700), QStringLiteral("01:01:40"));
    EXPECT_EQ(timeText(59), QStringLiteral("00:00:59"));
    EXPECT_EQ(timeText(360000), QStringLiteral("100:00:00"));
    EXPECT_EQ(timeText(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(remainingSeconds(1000, 500, 0), 0.0f);
    // 500 bytes left at 200 per second take 2.5 seconds; the zero speed above gives 0 instead of a
    // division by zero.
    EXPECT_EQ(remainingSeconds(1000, 500, 200), 2.5f);
    EXPECT_EQ(percentText(2048.0 / 10000), QStringLiteral("20.48%"));
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(percentText(1.0 / 3), QStringLiteral("33,33%"));
    // The default locale is process-wide, so later tests would otherwise format with a decimal
    // comma.
    QLocale::setDefault(QLocale::c());
}

}  // namespace
