/*
 * Checks two text helpers: ParseSize, which turns a number of bytes into a size with its unit, and
 * ParsePath, which cuts one part out of a path, chosen by a mode number. Both run in the log
 * folder fixture, because a call that goes wrong shows up as a record there.
 */
#include "common/modParseSizeAndPath.h"

#include "support/LogFolderTest.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using Helpers = testsupport::LogFolderTest;

TEST_F(Helpers, ParseSizeChoosesTheUnitBeforeRounding)
{
    // The unit follows from the unrounded number: 1048575 is below 1048576, so it stays in KB and
    // then rounds up to 1024.00. TB is the largest unit. Plain bytes keep their own decimals and a
    // closing space.
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0 Bytes "},
        {1023, "1023 Bytes "},
        {-5, "-5 Bytes "},
        {2.5, "2.5 Bytes "},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {5.0 * 1073741824, "5.00 GB"},
        {1099511627776.0, "1.00 TB"},
        {3.0 * 1099511627776.0 * 1024, "3072.00 TB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::ParseSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(Helpers, ParseSizeWritesTheLocaleDecimalSeparatorWithAsciiDigits)
{
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(common::ParseSize(1536), QStringLiteral("1,50 KB"));
    EXPECT_EQ(common::ParseSize(1234567890), QStringLiteral("1,15 GB"));  // no group separator
    // Only the start and the end are compared, which leaves the separator itself open.
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
    EXPECT_EQ(common::ParseSize(1536).right(3), QStringLiteral(" KB"));
    EXPECT_TRUE(common::ParseSize(1536).startsWith(u'1'));
    // The default locale holds for the whole process, so later tests must not inherit the Persian
    // one.
    QLocale::setDefault(QLocale::c());
}

TEST_F(Helpers, ParsePathByMode)
{
    // Mode 0 takes what follows the last dot of the whole path, folders included, so /a.b/c gives
    // b/c. Mode 3 cuts the file name at its first dot. Unknown modes return the path unchanged.
    const struct {
        const char* path;
        int mode;
        const char* part;
        bool logged;
    } cases[] = {
        {"/a/b.txt", 0, "txt", false},
        {"/a/b.txt", 1, "b.txt", false},
        {"/a/b.txt", 2, "/a/", false},
        {"/a/b.txt", 3, "b", false},
        {"/a/b.txt", 7, "/a/b.txt", false},
        {"/a/b.txt", -1, "/a/b.txt", false},
        {"name.txt", 1, "name.txt", false},
        {"name.txt", 3, "name", false},
        {"/a.b/c", 0, "b/c", false},
        {"/x/arch.tar.gz", 3, "arch", false},
        {"/x/arch.tar.gz", 0, "gz", false},
        {"/x/readme", 3, "readme", false},
        {"noext", 0, "noext", false},
        {"", 1, "", false},
        {"", 2, "", false},
        {"a\\b.txt", 1, "a\\b.txt", false},  // only the platform's separator divides
        {"name.txt", 2, "", true},
        {"/a/", 3, "", true},
    };
    int expectedRecords = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(common::ParsePath(QString::fromLatin1(c.path), c.mode), QString::fromLatin1(c.part))
            << c.path << " mode " << c.mode;
        // The flag adds 1 for a case that should log and 0 otherwise, so a record too many is
        // noticed at the very case that wrote it.
        expectedRecords += c.logged;
        ASSERT_EQ(records().size(), expectedRecords) << c.path << " mode " << c.mode;
    }
    const auto r = records();
    EXPECT_EQ(r.last().subFunc, QStringLiteral("ParsePath"));
    EXPECT_EQ(r.last().className, QStringLiteral("Module | modParseSizeAndPath"));
}

}  // namespace
