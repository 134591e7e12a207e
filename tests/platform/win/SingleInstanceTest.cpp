#include "platform/win/SingleInstance.h"
#include "support/RuntimeFolderTest.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using InstanceLockTest = testsupport::RuntimeFolderTest;

TEST_F(InstanceLockTest, ASecondLockOnTheSameNameIsRefusedUntilTheFirstEnds)
{
    {
        platform::InstanceLock first(QStringLiteral("VTXLastNews"));
        ASSERT_TRUE(first.acquired());
        EXPECT_TRUE(first.path().startsWith(m_runtime.path() + u'/'));
        EXPECT_TRUE(QFileInfo::exists(first.path()));

        // flock belongs to the open file description, so a second open in this process is refused.
        platform::InstanceLock second(QStringLiteral("VTXLastNews"));
        EXPECT_FALSE(second.acquired());
        EXPECT_FALSE(second.unavailable());  // held elsewhere: another copy runs
        EXPECT_FALSE(first.unavailable());

        platform::InstanceLock other(QStringLiteral("Drevik Dadir Rovu Print Job Manager"));
        EXPECT_TRUE(other.acquired());
    }
    platform::InstanceLock again(QStringLiteral("VTXLastNews"));
    EXPECT_TRUE(again.acquired());
}

TEST_F(InstanceLockTest, ALockThatCannotBeMadeIsToldApartFromOneHeldElsewhere)
{
    // Its path taken by a folder fails for every user, root included; a folder without write
    // permission fails only for the others.
    QString path;
    {
        const platform::InstanceLock probe(QStringLiteral("Blocked"));
        path = probe.path();
    }
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    platform::InstanceLock blocked(QStringLiteral("Blocked"));
    EXPECT_FALSE(blocked.acquired());
    EXPECT_TRUE(blocked.unavailable());
    EXPECT_TRUE(blocked.errorText().contains(path)) << blocked.errorText().toStdString();

    if (::geteuid() != 0) {
        const QString readOnly = m_runtime.filePath(QStringLiteral("ro"));
        ASSERT_TRUE(QDir().mkpath(readOnly));
        ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(readOnly));
        platform::InstanceLock denied(QStringLiteral("Denied"));
        EXPECT_FALSE(denied.acquired());
        EXPECT_TRUE(denied.unavailable());
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST_F(InstanceLockTest, AnUnsafeNameStaysInsideTheFolder)
{
    platform::InstanceLock lock(QStringLiteral("../escape/name"));
    ASSERT_TRUE(lock.acquired());
    EXPECT_EQ(QFileInfo(lock.path()).absolutePath(), m_runtime.path());
}

TEST_F(InstanceLockTest, TheLockIsNotInheritedByStartedPrograms)
{
    platform::InstanceLock lock(QStringLiteral("SysInfo"));
    ASSERT_TRUE(lock.acquired());
    // The lock file's descriptor carries close-on-exec.
    const QByteArray path = QFile::encodeName(lock.path());
    const QString fdDir = QStringLiteral("/proc/self/fd");
    bool found = false;
    for (const QFileInfo& fd : QDir(fdDir).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::encodeName(fd.symLinkTarget()) != path)
            continue;
        found = true;
        const int flags = ::fcntl(fd.fileName().toInt(), F_GETFD);
        EXPECT_TRUE(flags & FD_CLOEXEC);
    }
    EXPECT_TRUE(found);
}

}  // namespace
