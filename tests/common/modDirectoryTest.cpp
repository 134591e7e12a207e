/*
 * Checks that MakeDirectory creates a whole chain of folders and reports failure by its result
 * together with a record in the error log. The fixture supplies a temporary folder and reads the
 * records back.
 */
#include "common/modDirectory.h"

#include "support/LogFolderTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class MakeDirectoryTest : public testsupport::LogFolderTest {};

TEST_F(MakeDirectoryTest, CreatesEveryMissingLevel)
{
    const QString folder = m_dir.path() + "/a/b/c/";
    EXPECT_TRUE(common::MakeDirectory(nullptr, folder));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Already there: still a success, and no record.
    EXPECT_TRUE(common::MakeDirectory(nullptr, folder));
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(MakeDirectoryTest, FailuresWriteOneRecordEach)
{
    QFile blocker(m_dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_FALSE(common::MakeDirectory(nullptr, m_dir.path() + "/file/sub"));  // a file in the way
    EXPECT_FALSE(common::MakeDirectory(nullptr, m_dir.path() + "/file"));      // the file itself
    // A relative path is refused, not resolved against the current folder, so nothing named
    // "relative" may appear there.
    EXPECT_FALSE(common::MakeDirectory(nullptr, "relative/folder"));
    EXPECT_FALSE(QFileInfo::exists("relative"));

    const auto logged = records();
    ASSERT_EQ(logged.size(), 3);
    for (const auto& r : logged) {
        EXPECT_EQ(r.className, "Module | modDirectory");
        EXPECT_EQ(r.subFunc, "MakeDirectory");
    }
    // Records come in the order of the calls, so the third belongs to the relative path.
    EXPECT_TRUE(logged.at(2).errDescription.contains("relative/folder"));
}

}  // namespace
