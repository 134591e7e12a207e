/*
 * Checks how the program's folder and its parent folders are worked out as text. The expected
 * values are plain strings, so none of the folders named in the cases has to exist. The fixture
 * adds one condition to each test: the log file must still be absent at the end.
 */
#include "common/AppPath.h"

#include "common/ErrorLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/LogFolderTest.h"

#include <gtest/gtest.h>

namespace {

class AppPathTest : public testsupport::LogFolderTest {
protected:
    void TearDown() override
    {
        // Valid input never fails a step.
        EXPECT_FALSE(QFileInfo::exists(common::logFilePath()));
        LogFolderTest::TearDown();
    }
};

TEST_F(AppPathTest, TheProgramFolderEndsInTheSeparator)
{
    EXPECT_EQ(common::appPath(), QCoreApplication::applicationDirPath() + u'/');
}

TEST_F(AppPathTest, ParentFolders)
{
    // A closing separator is no level of its own: one level up from Converter is /Rovu/ with or
    // without it. Going up too far stops at the root, even for a bare name, while an empty path
    // stays empty.
    const struct {
        const char* path;
        const char* separator;
        int levels;
        const char* parent;
    } cases[] = {
        {"/Rovu/Converter/", "/", 1, "/Rovu/"},
        {"/Rovu/Converter", "/", 1, "/Rovu/"},
        {"/Rovu/Converter/", "/", 2, "/"},
        {"/Rovu/Converter/", "/", 0, "/Rovu/Converter/"},
        {"/", "/", 1, "/"},       // the root folder
        {"/Rovu/", "/", 5, "/"},  // beyond the root
        {"Converter", "/", 1, "/"},
        {"Converter", "/", 0, "Converter/"},
        {"//Server/Share/Rovu/Converter/", "/", 1, "//Server/Share/Rovu/"},
        {"/a//b/", "/", 1, "/a//"},                         // two separators in a row: an empty part
        {"aXbxc", "x", 1, "aXbx/"},                         // separators compare case-sensitively
        {"C:\\Rovu\\Converter\\", "\\", 1, "C:\\Rovu\\/"},  // the last separator is always the platform's
        {"", "/", 1, ""},
        {"", "/", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::GetParentPath(QString::fromUtf8(c.path), QString::fromUtf8(c.separator), c.levels),
                  QString::fromUtf8(c.parent))
            << c.path << " " << c.levels;
}

}  // namespace
