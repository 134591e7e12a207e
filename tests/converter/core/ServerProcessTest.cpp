#include "converter/core/modProcess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A real process whose executable carries the server's file name, seen through the real /proc.
TEST(ServerProcess, AProcessRunningTheServersFileNameIsSeenUntilItEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString server = dir.filePath(QString::fromLatin1(converter::kServerExeName));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), server));
    ASSERT_TRUE(QFile::setPermissions(server, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess process;
    process.start(server, {QStringLiteral("60")});
    ASSERT_TRUE(process.waitForStarted());
    EXPECT_TRUE(converter::CheckServerIsRun());

    process.kill();
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_FALSE(converter::CheckServerIsRun());
}

}  // namespace
