/*
 * Checks how a number is read from the start of a text. Blanks, tabs and line breaks are skipped
 * wherever they stand, and the first other character that cannot continue the number ends it; an
 * exponent is not read, so 1e3x gives 1.
 */
#include "common/Val.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

TEST(Val, ReadsTheLeadingNumber)
{
    const struct {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"x12", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"80", 80},
        {" 8 0 ", 80},
        {"\t1\n2", 12},
        {"12abc", 12},
        {"12,5", 12},
        {"-5", -5},
        {"+7", 7},
        {"- 7.25kb", -7.25},
        {"-.5", -0.5},
        {"5.", 5},
        {"1.2.3", 1.2},
        {"1e3x", 1},
        {"2D2", 2},
        {"1\r2", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(common::leadingNumber(QString::fromLatin1(c.text)), c.number);
        // Val gives 0 where leadingNumber gives nothing, so its result alone cannot tell "abc"
        // from "0".
        EXPECT_EQ(common::Val(QString::fromLatin1(c.text)), c.number.value_or(0));
    }
}

TEST(Val, ReadsAPointWhateverTheLocale)
{
    // The default locale belongs to the whole process, so it is put back for later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(common::Val(QStringLiteral("1.5")), 1.5);
    EXPECT_EQ(common::Val(QStringLiteral("1,5")), 1);
    QLocale::setDefault(saved);
}

TEST(Val, ANumberBeyondADoubleIsAnInfinity)
{
    const QString huge(400, u'9');
    EXPECT_TRUE(std::isinf(common::Val(huge)));
    EXPECT_TRUE(std::isinf(common::Val(u'-' + huge)));
    EXPECT_EQ(common::Val(QStringLiteral("0.") + QString(400, u'0') + u'1'), 0);
}

}  // namespace
