/*
 * Shows where the two trims differ: trimBlanks takes only spaces from the ends, so a tab or line
 * break there stops it, while trimControl takes control characters too.
 */
#include "common/Trim.h"

#include <gtest/gtest.h>

namespace {

TEST(Trim, OnlyBlanksAtTheEndsGo)
{
    const struct {
        const char16_t* text;
        const char16_t* trimmed;
    } cases[] = {
        {u"", u""},
        {u"   ", u""},
        {u"  a b  ", u"a b"},
        {u"\ta\t", u"\ta\t"},
        {u" \na \r\n", u"\na \r\n"},
        {u"\u00a0a", u"\u00a0a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::trimBlanks(QString::fromUtf16(c.text)), QString::fromUtf16(c.trimmed));
}

TEST(Trim, ControlCharactersAndBlanksAtTheEndsGo)
{
    // The space between OK and x stays, because trimming ends at the first character above 32.
    EXPECT_EQ(common::trimControl(QStringLiteral("\r\n\t OK x \x01\x1f")), QStringLiteral("OK x"));
    EXPECT_EQ(common::trimControl(QStringLiteral(" \u00a0a\u00a0 ")),
              QStringLiteral("\u00a0a\u00a0"));  // above 32 stays
    EXPECT_EQ(common::trimControl(QStringLiteral(" \t ")), QString());
}

}  // namespace
