#include "converter/core/modProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Real processes that go by the server's file name, seen through the real /proc, each until it
// ends: a copy of a program under that name, a symbolic link of that name to another program,
// and another program started under that argv[0], with a "/" path and with a Windows path.
TEST(ServerProcess, TheServerIsSeenHoweverItWasStartedUntilItEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString serverName = QString::fromLatin1(converter::kServerExeName);
    QDir().mkpath(dir.filePath(QStringLiteral("copy")));
    QDir().mkpath(dir.filePath(QStringLiteral("link")));
    const QString copy = dir.filePath(QStringLiteral("copy/") + serverName);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
    ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString link = dir.filePath(QStringLiteral("link/") + serverName);
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/sleep"), link));

    const struct {
        const char* how;
        QString program;
        QStringList arguments;
    } starts[] = {
        {"a copy under the name", copy, {QStringLiteral("60")}},
        {"a symbolic link", link, {QStringLiteral("60")}},
        {"argv[0] with /",
         QStringLiteral("/bin/bash"),
         {QStringLiteral("-c"), QStringLiteral("exec -a \"/opt/Rovu/DREVIK DADIR ROVU.EXE\" /bin/sleep 60")}},
        {"argv[0] with \\",
         QStringLiteral("/bin/bash"),
         {QStringLiteral("-c"),
          QStringLiteral("exec -a 'C:\\Program Files\\Rovu\\Drevik Dadir Rovu.exe' /bin/sleep 60")}},
    };
    ASSERT_FALSE(converter::CheckServerIsRun());
    for (const auto& start : starts) {
        QProcess process;
        process.start(start.program, start.arguments);
        ASSERT_TRUE(process.waitForStarted()) << start.how;
        // bash replaces itself by the program under the new argv[0] a moment after it starts.
        bool seen = false;
        for (int i = 0; i < 100 && !seen; ++i) {
            seen = converter::CheckServerIsRun();
            if (!seen)
                process.waitForFinished(20);
        }
        EXPECT_TRUE(seen) << start.how;
        process.kill();
        ASSERT_TRUE(process.waitForFinished());
        EXPECT_FALSE(converter::CheckServerIsRun()) << start.how;
    }
}

}  // namespace
