#include "common/modSearchString.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* text;
    const char* open;
    const char* close;
    int start;
    int compare;
    const char* expected;
};

class InStrBetweenCase : public ::testing::TestWithParam<Case> {};

TEST_P(InStrBetweenCase, GivesTheEnclosedText)
{
    const Case& c = GetParam();
    EXPECT_EQ(common::InStrBetween(QString::fromUtf8(c.text), QString::fromUtf8(c.open), QString::fromUtf8(c.close),
                                   c.start, c.compare),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InStrBetweenCase,
    ::testing::Values(Case{"*b*/srv/up*e*", "*b*", "*e*", 1, 0, "/srv/up"},
                      Case{"junk *b*/a*e* more *b*/b*e*", "*b*", "*e*", 1, 0, "/a"},  // only the first pair counts
                      Case{"*b*/a*b*/c*e*", "*b*", "*e*", 1, 0, "/a*b*/c"},           // a second start marker is text
                      Case{"*b* /a \n*e*", "*b*", "*e*", 1, 0, " /a \n"},             // blanks and line breaks stay
                      Case{"*B*/a*E*", "*b*", "*e*", 1, 0, ""},                       // exact: other case is no marker
                      Case{"*B*/MiXed*E*", "*b*", "*e*", 1, 1, "/MiXed"},             // any case, own case kept
                      Case{"straße*B*ß*E*", "*b*", "*e*", 1, 1, "ß"},                 // upper-casing keeps positions
                      Case{"*b**e*", "*b*", "*e*", 1, 0, ""},                         // nothing between
                      Case{"*b*/a", "*b*", "*e*", 1, 0, ""},                          // end marker not written yet
                      Case{"*e*/a*b*", "*b*", "*e*", 1, 0, ""},                       // end only before start
                      Case{"*b*/a*e**b*/b*e*", "*b*", "*e*", 2, 0, "/b"},             // search starts at `start`
                      Case{"*b*/a*e*", "*b*", "*e*", 0, 0, ""},                       // start below 1
                      Case{"*b*/a*e*", "*b*", "*e*", 99, 0, ""},                      // start beyond the text
                      Case{"", "*b*", "*e*", 1, 0, ""}, Case{"*b*/a*e*", "", "*e*", 1, 0, ""},
                      Case{"*b*/a*e*", "*b*", "", 1, 0, ""}));

}  // namespace
