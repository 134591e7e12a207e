/*
 * Checks that platform::InstanceLock lets one copy of a program run and that "another copy holds
 * the lock" is never confused with "the lock could not be made". A lock lives in a folder chosen
 * by platform::lockFolder or platform::privateFolderUnder, which return a path and, if the folder
 * is not private to the user, a refusal that the lock passes on. The tests go from the runtime
 * folder to a shared temporary folder and then to sessions without a runtime folder. Some need
 * root, since they act as a second user, and they are skipped or shortened otherwise.
 */
#include "platform/win/SingleInstance.h"
#include "support/RuntimeFolderTest.h"
#include "support/SharedTmpSquatter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using InstanceLockTest = testsupport::RuntimeFolderTest;

// Both copies are played by objects in one process, and the inner block decides when the first
// ones end.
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

        // A different name is a different lock, so it is free while the first is held.
        platform::InstanceLock other(QStringLiteral("Drevik Dadir Rovu Print Job Manager"));
        EXPECT_TRUE(other.acquired());
    }
    // The lock went with the object at the end of the block.
    platform::InstanceLock again(QStringLiteral("VTXLastNews"));
    EXPECT_TRUE(again.acquired());
}

TEST_F(InstanceLockTest, ALockThatCannotBeMadeIsToldApartFromOneHeldElsewhere)
{
    // Its path taken by a folder fails for every user, root included; a folder without write
    // permission fails only for the others.
    QString path;
    {
        // This lock is made only to learn where its file goes, and ends before the path is
        // blocked.
        const platform::InstanceLock probe(QStringLiteral("Blocked"));
        path = probe.path();
    }
    // The removal succeeds because a lock leaves its file behind when it ends. The file's presence
    // alone therefore says nothing about a running copy.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    platform::InstanceLock blocked(QStringLiteral("Blocked"));
    EXPECT_FALSE(blocked.acquired());
    EXPECT_TRUE(blocked.unavailable());
    EXPECT_TRUE(blocked.errorText().contains(path)) << blocked.errorText().toStdString();

    // Root is not held back by permission bits, so this half would not fail for it.
    if (::geteuid() != 0) {
        const QString readOnly = m_runtime.filePath(QStringLiteral("ro"));
        ASSERT_TRUE(QDir().mkpath(readOnly));
        // Mode 0500 lets nobody else write the folder, so it is the making of the lock file that
        // fails here.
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
    // A slash or ".." kept from the name would lead out of the folder, and the file's parent would
    // then differ from it.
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
    // Each entry is a link named after the descriptor's number. QDir::System also lists links
    // whose target is no existing file, such as pipes and sockets.
    for (const QFileInfo& fd : QDir(fdDir).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::encodeName(fd.symLinkTarget()) != path)
            continue;
        found = true;
        // The flag belongs to the descriptor, not to the file, so it has to be asked for on the
        // descriptor the lock itself holds.
        const int flags = ::fcntl(fd.fileName().toInt(), F_GETFD);
        EXPECT_TRUE(flags & FD_CLOEXEC);
    }
    // Without this the test would pass if no descriptor had matched the path.
    EXPECT_TRUE(found);
}

// A shared temporary folder as other users see it: anyone may make files in it.
class SharedFolderTest : public testsupport::RuntimeFolderTest {
protected:
    void SetUp() override
    {
        RuntimeFolderTest::SetUp();
        ASSERT_TRUE(m_shared.isValid());
        // 01777 is the usual mode of /tmp: anyone may make entries, and the sticky bit keeps users
        // from removing each other's.
        ASSERT_EQ(::chmod(QFile::encodeName(m_shared.path()).constData(), 01777), 0);
        // The user's number in the name gives each user a folder of their own, but anyone can work
        // that name out and take it first.
        m_own = m_shared.path() + QStringLiteral("/rovu-") + QString::number(::geteuid());
    }

    // Void, as ASSERT requires. A failure here ends only this helper; the calling test goes on and
    // is marked as failed.
    static void setMode(const QString& path, mode_t mode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    QTemporaryDir m_shared;
    QString m_own;  // this user's folder under it
};

TEST_F(SharedFolderTest, TheUsersOwnFolderIsMadeForNobodyElseAndALockThereIsOnlyEverHeldByACopy)
{
    // Another user got to the lock's old place first and holds it.
    const QString oldPlace = m_shared.path() + QStringLiteral("/rovu-") + QString::number(::geteuid()) +
                             QStringLiteral("-Drevik_Dadir_Rovu_Print_Job_Manager.lock");
    const int squatter = ::open(QFile::encodeName(oldPlace).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(squatter, 0);
    // The lock is really held, so code that still used the old place would take the squatter for a
    // running copy.
    ASSERT_EQ(::flock(squatter, LOCK_EX | LOCK_NB), 0);

    const platform::LockFolder folder = platform::privateFolderUnder(m_shared.path());
    EXPECT_EQ(folder.path, m_own);
    EXPECT_TRUE(folder.refusal.isEmpty()) << folder.refusal.toStdString();
    struct stat info {};
    // lstat does not follow a link, so this sees what is at the path itself.
    ASSERT_EQ(::lstat(QFile::encodeName(m_own).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    {
        platform::InstanceLock first(QStringLiteral("Drevik Dadir Rovu Print Job Manager"), folder);
        // The squatter's lock is still held at this point and must make no difference.
        EXPECT_TRUE(first.acquired()) << first.errorText().toStdString();
        EXPECT_TRUE(first.path().startsWith(m_own + u'/'));
        // The second call of privateFolderUnder meets the folder made by the first and accepts it.
        // Both locks then use the same file, which is what lets the second copy see the first.
        platform::InstanceLock second(QStringLiteral("Drevik Dadir Rovu Print Job Manager"),
                                      platform::privateFolderUnder(m_shared.path()));
        EXPECT_TRUE(second.heldElsewhere());
    }
    ::close(squatter);
}

TEST_F(SharedFolderTest, AFolderOfTheUsersNameThatOthersCouldChangeIsRefusedAndNoCopyIsTakenToRun)
{
    // make puts something in the place of the user's folder, and reason is the part of the refusal
    // that must explain it.
    struct Case {
        const char* what;
        std::function<void(const QString& own)> make;
        const char* reason;
    };
    const QString elsewhere = m_runtime.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The link's target would pass every check by itself, so a refusal can only come from the
    // link.
    setMode(elsewhere, 0700);
    std::vector<Case> cases = {
        {"open to all",
         [&](const QString& own) {
             ASSERT_TRUE(QDir().mkpath(own));
             setMode(own, 0777);
         },
         "may be written by other users"},
        {"open to all, sticky",
         [&](const QString& own) {
             // The sticky bit does not help: others still could make files in the folder, the lock
             // file among them.
             ASSERT_TRUE(QDir().mkpath(own));
             setMode(own, 01777);
         },
         "may be written by other users"},
        {"open to the group",
         [&](const QString& own) {
             ASSERT_TRUE(QDir().mkpath(own));
             setMode(own, 0770);
         },
         "may be written by other users"},
        {"a link to a private folder", [&](const QString& own) { ASSERT_TRUE(QFile::link(elsewhere, own)); },
         "is a link"},
        {"a file",
         [&](const QString& own) {
             QFile file(own);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         "is not a folder"},
    };
    // Only root can give a folder away, so this case is added at run time.
    if (::geteuid() == 0) {
        // Made by another user, with the right modes.
        cases.push_back({"another user's",
                         [&](const QString& own) {
                             ASSERT_TRUE(QDir().mkpath(own));
                             setMode(own, 0700);
                             ASSERT_EQ(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
                         },
                         "belongs to another user"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(m_own);
        const platform::LockFolder folder = platform::privateFolderUnder(m_shared.path());
        EXPECT_TRUE(folder.refusal.contains(QLatin1String(c.reason))) << folder.refusal.toStdString();
        // A lock built on a refused folder still works out its path, for the message, but does not
        // try to take it.
        platform::InstanceLock lock(QStringLiteral("VTXLastNews"), folder);
        EXPECT_FALSE(lock.acquired());
        EXPECT_TRUE(lock.unavailable());
        // This is what keeps a program from quitting quietly in the belief that a copy runs, when
        // somebody has only blocked the folder.
        EXPECT_FALSE(lock.heldElsewhere());
        EXPECT_TRUE(lock.errorText().contains(lock.path())) << lock.errorText().toStdString();
        EXPECT_TRUE(lock.errorText().contains(QLatin1String(c.reason))) << lock.errorText().toStdString();
        // Nothing was made in the refused place.
        EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/") + QFileInfo(lock.path()).fileName()));
        // The place has to be empty for the next case. A link is removed as a link, because
        // removeRecursively would work on the folder it points to.
        if (QFileInfo(m_own).isSymLink() || QFileInfo(m_own).isFile())
            ASSERT_TRUE(QFile::remove(m_own));
        else
            ASSERT_TRUE(QDir(m_own).removeRecursively());
    }
}

TEST_F(InstanceLockTest, TheRuntimeFolderHoldsLocksOnlyWhileNobodyElseMayWriteIt)
{
    EXPECT_EQ(platform::lockFolder().path, m_runtime.path());
    EXPECT_TRUE(platform::lockFolder().refusal.isEmpty());

    // The runtime folder gets the same test as a shared one: the user owns it, but others may now
    // write there.
    ASSERT_EQ(::chmod(QFile::encodeName(m_runtime.path()).constData(), 01777), 0);
    platform::InstanceLock open(QStringLiteral("VtxStartUp"));
    EXPECT_TRUE(open.unavailable());
    EXPECT_FALSE(open.heldElsewhere());
    EXPECT_TRUE(open.errorText().contains(m_runtime.path())) << open.errorText().toStdString();
    // Private again, so that the next refusal can only come from the missing folder.
    ASSERT_EQ(::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700), 0);

    // A runtime folder that is missing is refused too; the lock is not made elsewhere.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.filePath(QStringLiteral("missing"))));
    platform::InstanceLock missing(QStringLiteral("VtxStartUp"));
    EXPECT_TRUE(missing.unavailable());
    EXPECT_TRUE(missing.path().startsWith(m_runtime.filePath(QStringLiteral("missing")) + u'/'));
}

// Services, cron and sudo run without a runtime folder.
class NoRuntimeFolderTest : public testsupport::RuntimeFolderTest {
protected:
    void SetUp() override
    {
        // The base comes first because it points the variable at m_runtime; in the other order the
        // variable would be set again.
        RuntimeFolderTest::SetUp();
        qunsetenv("XDG_RUNTIME_DIR");
    }
};

TEST_F(NoRuntimeFolderTest, RootsLockFolderIsUnderRunWhateverAnotherUserMadeInTheSharedTemporaryFolder)
{
    testsupport::SharedTmpSquatter squatter(::geteuid());
    // The test takes a place in the real shared folder, which is not possible for every user or on
    // every machine, so it is skipped with the reason given.
    if (const QString why = squatter.cannotSquat(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // /run/rovu-0 is the real folder and not a temporary one, so the process number keeps this
    // lock apart from those of running programs and other test runs.
    const QString name = QStringLiteral("SingleInstanceTest-%1").arg(::getpid());
    for (auto form : {testsupport::SharedTmpSquatter::File, testsupport::SharedTmpSquatter::Link,
                      testsupport::SharedTmpSquatter::Folder, testsupport::SharedTmpSquatter::OpenFolder}) {
        SCOPED_TRACE(testsupport::SharedTmpSquatter::name(form));
        squatter.make(form);
        const platform::LockFolder folder = platform::lockFolder();
        EXPECT_EQ(folder.path, QStringLiteral("/run/rovu-0"));
        EXPECT_TRUE(folder.refusal.isEmpty()) << folder.refusal.toStdString();
        struct stat info {};
        ASSERT_EQ(::lstat("/run/rovu-0", &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // Compared with all of 07777, so a sticky, setuid or setgid bit would fail the test as
        // well.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        {
            platform::InstanceLock lock(name);
            EXPECT_TRUE(lock.acquired()) << lock.errorText().toStdString();
            EXPECT_TRUE(lock.path().startsWith(QStringLiteral("/run/rovu-0/")));
            platform::InstanceLock second(name);
            EXPECT_TRUE(second.heldElsewhere());
            // The folder outlives the test, so the file is cleared away by hand. Removing it does
            // not release the lock: that stays with the open descriptor until the object ends.
            QFile::remove(lock.path());
        }
    }
}

// What another user's program finds, run in a child that has become that user.
struct ChildView {
    QString path;
    QString refusal;
    // -1 stands for "no such path", which no real mode can equal.
    int mode = -1;
    bool acquired = false;
    int stateMode = -1;  // of the state folder's levels that were made
};

// Root cannot take its identity back after setuid, so the change happens in a forked child. The
// child sends its findings through a pipe as five lines, in the order of ChildView's fields. A
// failure on either side gives a default ChildView, whose empty path then fails the caller's first
// check.
ChildView lockFolderAs(uid_t uid, const QString& home, const QByteArray& stateHome)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // The group has to change first: after setuid the process no longer has the right to
        // change it.
        if (::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        // These changes stay in the child; the test's own environment is not touched.
        qputenv("HOME", QFile::encodeName(home));
        if (stateHome.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", stateHome);
        const platform::LockFolder folder = platform::lockFolder();
        struct stat info {};
        const int mode = ::lstat(QFile::encodeName(folder.path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                                         : -1;
        const platform::InstanceLock lock(QStringLiteral("VTXLastNews"), folder);
        struct stat state {};
        // Looked at after the lock folder was made, as making it may create this level on the way.
        const int stateMode = ::lstat(QFile::encodeName(home + QStringLiteral("/.local")).constData(), &state) == 0
                                  ? int(state.st_mode & 07777)
                                  : -1;
        const QByteArray line = (folder.path + u'\n' + folder.refusal + u'\n' + QString::number(mode) + u'\n' +
                                 QString::number(lock.acquired() ? 1 : 0) + u'\n' + QString::number(stateMode))
                                    .toUtf8();
        // _exit ends the child at once, without running the test program's exit handlers or
        // destructors a second time in the copy.
        const bool written = ::write(out[1], line.constData(), size_t(line.size())) == line.size();
        ::_exit(written ? 0 : 3);
    }
    ::close(out[1]);
    // The parent has closed its own write end by now. Otherwise the read below would never see the
    // end of the data, even after the child is gone.
    QByteArray text;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(out[0]);
    // Waiting comes after reading, so a child still writing is never left stuck on a full pipe.
    int status = 0;
    ::waitpid(child, &status, 0);
    const QStringList parts = QString::fromUtf8(text).split(u'\n');
    // Exit codes 2 and 3 are the child's own failures. The count also catches text that was cut
    // short or a message with a line break in it.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || parts.size() != 5)
        return {};
    return {parts[0], parts[1], parts[2].toInt(), parts[3] == QLatin1String("1"), parts[4].toInt()};
}

TEST_F(NoRuntimeFolderTest, AnotherUsersLockFolderIsUnderTheirStateFolderWhateverIsInTheSharedTemporaryFolder)
{
    constexpr uid_t user = testsupport::SharedTmpSquatter::kOtherUser;
    // Root plays the other user here: it made the user's old folder name first.
    const QString old = QStringLiteral("/tmp/rovu-%1").arg(user);
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    // exists() follows links and is false for a dangling one, so a link is asked for separately.
    if (QFileInfo::exists(old) || QFileInfo(old).isSymLink())
        GTEST_SKIP() << old.toStdString() << " is there already";
    ASSERT_EQ(::mkdir(QFile::encodeName(old).constData(), 0700), 0);
    // Removes the folder on every way out of the test, a failed ASSERT included. It is set up only
    // after mkdir succeeded, so it cannot delete something that was there before.
    struct Remove {
        QString path;
        ~Remove() { QDir(path).removeRecursively(); }
    } removeOld{old};

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The folder was made by root for root alone; without the change of owner the child could
    // create nothing in it.
    ASSERT_EQ(::chown(QFile::encodeName(home.path()).constData(), user, user), 0);
    // Not created here: the code under test has to make this level as well.
    const QString stateHome = home.path() + QStringLiteral("/state");

    struct Case {
        const char* what;
        QByteArray stateHome;
        QString expected;
    };
    // An empty stateHome makes the child unset the variable, which leads to the default place
    // under the home folder.
    const Case cases[] = {
        {"home's state folder", {}, home.path() + QStringLiteral("/.local/state/rovu-%1").arg(user)},
        {"XDG_STATE_HOME", QFile::encodeName(stateHome), stateHome + QStringLiteral("/rovu-%1").arg(user)},
    };
    // The order matters: the second case makes nothing in ~/.local and finds the one left by the
    // first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildView view = lockFolderAs(user, home.path(), c.stateHome);
        EXPECT_EQ(view.path, c.expected);
        EXPECT_TRUE(view.refusal.isEmpty()) << view.refusal.toStdString();
        EXPECT_EQ(view.mode, 0700);
        EXPECT_TRUE(view.acquired);
        EXPECT_EQ(view.stateMode, 0700);  // ~/.local, made for the first case
    }
}

}  // namespace
