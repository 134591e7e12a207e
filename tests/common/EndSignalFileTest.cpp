#include "common/EndSignalFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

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

// Whatever can be deleted at the name is the signal, and goes.
TEST(EndSignalFile, ALinkOrAPipeAtTheNameIsTheSignal)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    const struct {
        const char* what;
        std::function<bool(const QString& path)> make;
    } cases[] = {
        {"a link to a folder", [&](const QString& p) { return QFile::link(folder, p); }},
        {"a link to nothing", [&](const QString& p) { return QFile::link(dir.filePath("gone"), p); }},
        {"a named pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("SentryEnd.dll");
        ASSERT_TRUE(c.make(path));
        EXPECT_TRUE(common::takeEndSignal(path));
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A folder of that name is no file and cannot be deleted as one: taken for the signal, it would
// end the program at every start. It is refused, said once while it stands, and said again once
// it has gone and come back.
TEST(EndSignalFile, AFolderAtTheNameIsNoSignalAndIsSaidOnce)
{
    QTemporaryDir dir;
    for (const char* inner : {"", "/inner"}) {
        SCOPED_TRACE(inner);
        const QString path = dir.filePath(QStringLiteral("BoardEnd%1.dll").arg(*inner ? "-full" : ""));
        ASSERT_TRUE(QDir().mkpath(path + QLatin1String(inner)));
        QStringList said;
        const auto tell = [&](const QString& why) { said << why; };
        for (int tick = 0; tick < 3; ++tick)
            EXPECT_FALSE(common::takeEndSignal(path, tell));
        EXPECT_TRUE(QFileInfo(path).isDir());
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith(path + QStringLiteral(" is a folder"))) << said[0].toStdString();

        ASSERT_TRUE(QDir(path).removeRecursively());
        EXPECT_FALSE(common::takeEndSignal(path, tell));
        ASSERT_TRUE(QDir().mkdir(path));
        EXPECT_FALSE(common::takeEndSignal(path, tell));
        EXPECT_EQ(said.size(), 2);

        // A file in its place is the signal again.
        ASSERT_TRUE(QDir().rmdir(path));
        ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
        EXPECT_TRUE(common::takeEndSignal(path, tell));
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(said.size(), 2);
    }
}

}  // namespace
