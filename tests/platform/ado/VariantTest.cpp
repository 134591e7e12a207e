/*
 * Drives Variant's conversions, error reports and equality through a table of cases and a few
 * direct checks. Each table row pairs an input with either an expected value or an expected error
 * number, and one loop runs them all through thin wrappers that share a signature. Results come
 * back as Variants, so a row checks the type of the answer as well as its value. The remaining
 * tests cover error texts, construction from a narrow literal, and how Empty, Null, numbers and
 * stored bytes differ.
 */
#include "platform/ado/Variant.h"

#include "TestValues.h"
#include "platform/PlatformError.h"

#include <gtest/gtest.h>

#include <cstdint>

using adotest::at;
using adotest::describe;
using platform::ado::Variant;

namespace {

constexpr int kTypeMismatch = 13;
constexpr int kInvalidUseOfNull = 94;
constexpr int kOverflow = platform::errnum::Overflow;

// The conversions return different types, so these wrappers put each result back into a Variant.
// That gives them the one function pointer type a ConversionCase holds and keeps the result type
// visible to the comparison.
Variant asString(const Variant& v)
{
    return v.toString();
}
Variant asInt16(const Variant& v)
{
    return v.toInt16();
}
Variant asInt32(const Variant& v)
{
    return v.toInt32();
}
Variant asDouble(const Variant& v)
{
    return v.toDouble();
}
Variant asBool(const Variant& v)
{
    return v.toBool();
}
Variant asDate(const Variant& v)
{
    return v.toDate();
}

// One row of the table: an input, the conversion to apply, and one of two outcomes.
struct ConversionCase {
    const char* conversion;
    Variant (*convert)(const Variant&);
    Variant input;
    Variant expected;  // when error is 0
    // 0 means the conversion must succeed; any other value is the PlatformError number it must
    // throw.
    int error;
};

ConversionCase gives(const char* name, Variant (*convert)(const Variant&), Variant in, Variant out)
{
    return {name, convert, std::move(in), std::move(out), 0};
}
// Leaves expected as an Empty Variant, since a row that fails as it should throws before any
// comparison.
ConversionCase fails(const char* name, Variant (*convert)(const Variant&), Variant in, int error)
{
    return {name, convert, std::move(in), Variant(), error};
}

// Fixes the 16-bit type, which counts because equal numbers of different integer types are unequal
// Variants. The cast checks no range, so pass only -32768 to 32767.
std::int16_t i16(int v)
{
    return static_cast<std::int16_t>(v);
}

TEST(Variant, ConvertsAsTheRunTime)
{
    // Empty converts to a zero value, while the empty text is a type mismatch. True is -1 as a
    // number. Rounding comes before the range check: 32767.5 goes to the even 32768, one past the
    // 16-bit limit, and overflows. Dates count days from 1899-12-30, so 2.5 is noon on 1900-01-01.
    // Below zero the fraction still runs forward through the day: -1.25 is one day back,
    // 1899-12-29, plus a quarter day, 06:00.
    const ConversionCase cases[] = {
        gives("toString", asString, Variant(), QString()),
        gives("toString", asString, true, u"True"),
        gives("toString", asString, false, u"False"),
        gives("toString", asString, i16(-5), u"-5"),
        gives("toString", asString, 1.5, u"1.5"),
        gives("toString", asString, 1.0 / 3, u"0.333333333333333"),
        gives("toString", asString, 1e20, u"1E+20"),
        gives("toString", asString, 0.00001, u"1E-05"),
        gives("toString", asString, at(2024, 1, 2, 3, 4, 5), u"2024-01-02 03:04:05"),
        fails("toString", asString, Variant::null(), kInvalidUseOfNull),

        gives("toInt16", asInt16, Variant(), i16(0)),
        gives("toInt16", asInt16, u" 7 ", i16(7)),
        gives("toInt16", asInt16, u"2.5", i16(2)),  // half to even
        gives("toInt16", asInt16, u"3.5", i16(4)),
        gives("toInt16", asInt16, u"-12", i16(-12)),
        gives("toInt16", asInt16, true, i16(-1)),
        gives("toInt16", asInt16, false, i16(0)),
        gives("toInt16", asInt16, -32768.0, i16(-32768)),
        fails("toInt16", asInt16, 32767.5, kOverflow),
        fails("toInt16", asInt16, u"40000", kOverflow),
        fails("toInt16", asInt16, std::int32_t(40000), kOverflow),
        fails("toInt16", asInt16, u"12abc", kTypeMismatch),
        fails("toInt16", asInt16, u"", kTypeMismatch),
        fails("toInt16", asInt16, Variant::null(), kInvalidUseOfNull),

        gives("toInt32", asInt32, u"40000", std::int32_t(40000)),
        gives("toInt32", asInt32, u"1e3", std::int32_t(1000)),
        gives("toInt32", asInt32, true, std::int32_t(-1)),
        gives("toInt32", asInt32, i16(300), std::int32_t(300)),
        fails("toInt32", asInt32, 2147483648.0, kOverflow),
        fails("toInt32", asInt32, u"x", kTypeMismatch),

        gives("toDouble", asDouble, u"1.25", 1.25),
        gives("toDouble", asDouble, true, -1.0),
        gives("toDouble", asDouble, at(1900, 1, 1, 12), 2.5),
        gives("toDouble", asDouble, at(1899, 12, 29, 6), -1.25),
        fails("toDouble", asDouble, u"1.2.3", kTypeMismatch),
        fails("toDouble", asDouble, u"inf", kTypeMismatch),

        gives("toBool", asBool, Variant(), false),
        gives("toBool", asBool, u"TRUE", true),
        gives("toBool", asBool, u" false ", false),
        gives("toBool", asBool, u"0", false),
        gives("toBool", asBool, u"-1", true),
        gives("toBool", asBool, u"0.5", true),
        gives("toBool", asBool, i16(1), true),
        gives("toBool", asBool, 0.0, false),
        gives("toBool", asBool, std::int32_t(-7), true),
        fails("toBool", asBool, u"yes", kTypeMismatch),
        fails("toBool", asBool, Variant::null(), kInvalidUseOfNull),

        gives("toDate", asDate, u"2024-01-02 03:04:05", at(2024, 1, 2, 3, 4, 5)),
        gives("toDate", asDate, u"2024-1-2", at(2024, 1, 2)),
        gives("toDate", asDate, u"2024/01/02 13:05", at(2024, 1, 2, 13, 5)),
        gives("toDate", asDate, u"13:05:00", at(1899, 12, 30, 13, 5)),
        gives("toDate", asDate, 2.5, at(1900, 1, 1, 12)),
        gives("toDate", asDate, -1.25, at(1899, 12, 29, 6)),
        gives("toDate", asDate, Variant(), at(1899, 12, 30)),
        fails("toDate", asDate, u"2024-13-02", kTypeMismatch),
        fails("toDate", asDate, u"nonsense", kTypeMismatch),
        fails("toDate", asDate, 1e9, kOverflow),
        fails("toDate", asDate, Variant::null(), kInvalidUseOfNull),

        // Stored bytes that are no text of this system's are never made into one, nor into a number.
        fails("toString", asString, Variant::storedBytes("\xC8\xE1\xD3", false), kTypeMismatch),
        fails("toString", asString, Variant::storedBytes("abc", true), kTypeMismatch),
        fails("toInt16", asInt16, Variant::storedBytes("1", true), kTypeMismatch),
        fails("toInt32", asInt32, Variant::storedBytes("1", false), kTypeMismatch),
        fails("toDouble", asDouble, Variant::storedBytes("1", true), kTypeMismatch),
        fails("toBool", asBool, Variant::storedBytes("\xC8", false), kTypeMismatch),
        fails("toDate", asDate, Variant::storedBytes("2024-01-02", true), kTypeMismatch),
    };
    for (const ConversionCase& c : cases) {
        // All rows share the assertions below, so the trace tells which one failed. It uses
        // describe because toString throws for Null and stored bytes.
        SCOPED_TRACE(testing::Message() << c.conversion << " of " << qPrintable(describe(c.input)));
        try {
            const Variant result = c.convert(c.input);
            // Reached only when nothing was thrown, so a row that expects an error fails here and
            // shows what it got instead.
            EXPECT_EQ(c.error, 0) << "converted to " << qPrintable(describe(result));
            EXPECT_EQ(result.type(), c.expected.type());
            EXPECT_TRUE(result == c.expected) << qPrintable(describe(result));
        } catch (const platform::PlatformError& e) {
            // Also catches a row that should have succeeded: its error is 0, which the thrown
            // number does not match.
            EXPECT_EQ(e.number(), c.error) << qPrintable(e.description());
        }
    }
}

TEST(Variant, ErrorsCarryTheRunTimeTexts)
{
    try {
        Variant::null().toString();
        // FAIL returns from the test, so the second conversion is not tried if this one does not
        // throw.
        FAIL() << "Null converted";
    } catch (const platform::PlatformError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Invalid use of Null"));
    }
    try {
        Variant(u"abc").toInt32();
        FAIL() << "text converted";
    } catch (const platform::PlatformError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Type mismatch"));
    }
}

TEST(Variant, NarrowLiteralIsTextNotBoolean)
{
    // A pointer converts to bool by a built-in conversion, which C++ prefers over a user-defined
    // one to a string class. Without a constructor of its own for narrow text, this could become
    // True.
    const Variant v("abc");
    EXPECT_EQ(v.type(), Variant::Type::String);
    EXPECT_EQ(v.toString(), QStringLiteral("abc"));
}

TEST(Variant, NullEmptyAndNumbersAreTold)
{
    EXPECT_TRUE(Variant().isEmpty());
    EXPECT_TRUE(Variant::null().isNull());
    EXPECT_FALSE(Variant::null() == Variant());
    EXPECT_FALSE(Variant(i16(1)) == Variant(std::int32_t(1)));  // the type belongs to the value
    EXPECT_TRUE(Variant(1.5).isNumber());
    EXPECT_FALSE(Variant(u"1").isNumber());
    // True converts to -1 yet does not count as a number.
    EXPECT_FALSE(Variant(true).isNumber());
    // Bytes are equal only to the same bytes stored the same way.
    EXPECT_TRUE(Variant::storedBytes("\xC8", true) == Variant::storedBytes("\xC8", true));
    // Same byte, but the second argument marks one as a blob and the other as text, and that mark
    // is part of the value.
    EXPECT_FALSE(Variant::storedBytes("\xC8", true) == Variant::storedBytes("\xC8", false));
    EXPECT_FALSE(Variant::storedBytes("abc", false) == Variant(u"abc"));
    // Being a blob does not depend on having content: zero bytes still keep the mark.
    EXPECT_TRUE(Variant::storedBytes("", true).isBlob());
}

}  // namespace
