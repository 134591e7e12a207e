#include "common/EndSignalFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(EndSignalFile, AbsentFileIsNoSignal)
{
    QTemporaryDir dir;
    EXPECT_FALSE(common::takeEndSignal(dir.filePath("BoardEnd.dll")));
}

TEST(EndSignalFile, PresentFileIsTakenAndDeleted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SentryEnd.dll");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ignored");
    f.close();
    EXPECT_TRUE(common::takeEndSignal(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(common::takeEndSignal(path));
}

TEST(EndSignalFile, UndeletableFileStillSignals)
{
    QTemporaryDir dir;
    // A non-empty folder of that name cannot be removed as a file, but it is there.
    const QString path = dir.filePath("BoardEnd.dll");
    ASSERT_TRUE(QDir().mkpath(path + "/inner"));
    EXPECT_TRUE(common::takeEndSignal(path));
    EXPECT_TRUE(common::takeEndSignal(path));
}

}  // namespace
