/*
 * Checks that VersionNumber runs the digits of a version text together into one 16-bit number.
 * Points and blanks are skipped, other characters end the reading, and a text without a number at
 * its start gives 0.
 */
#include "converter/core/AppVersion.h"

#include "platform/PlatformError.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(VersionNumber, DigitsRunTogetherAndAnOverflowStopsTheReading)
{
    const struct {
        const char* text;
        std::optional<std::int16_t> number;  // none: Overflow
    } cases[] = {
        {"2.9.7", 297},
        {"2.10.0", 2100},
        {" 3 .\t0\n", 30},
        {"-2.9", -29},
        {"+7", 7},
        {"v2.9.7", 0},
        {"", 0},
        {"2.9.7 beta", 297},
        {"32767", 32767},
        {"-32768", -32768},
        {"3276.8", std::nullopt},
        {"-3.2769", std::nullopt},
        // Far past what a 64-bit number holds: the reading stops instead of multiplying on.
        {"1234567890123456789", std::nullopt},
        {"99999999999999999999999999999999999999", std::nullopt},
        {"-9.223.372.036.854.775.808.1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.number) {
            EXPECT_EQ(converter::VersionNumber(QString::fromLatin1(c.text)), *c.number);
            continue;
        }
        // The limits differ by sign: 3276.8 becomes 32768, one above the largest 16-bit value,
        // while -32768 still fits and -3.2769 does not. An exception of another type is not caught
        // here and fails the test.
        try {
            converter::VersionNumber(QString::fromLatin1(c.text));
            ADD_FAILURE() << "no overflow";
        } catch (const platform::PlatformError& e) {
            EXPECT_EQ(e.number(), platform::errnum::Overflow);
        }
    }
}

}  // namespace
