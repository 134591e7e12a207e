// The built program: launch token, single instance, end-signal file, close from outside.
#include "ProcessFixture.h"
#include "support/RuntimeFolderTest.h"

#include "platform/win/SingleInstance.h"
#include "support/Eventually.h"
#include "support/LogReader.h"
#include "support/ProcessSignals.h"
#include "support/SharedTmpSquatter.h"

#include <QTest>

#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using testsupport::ProcessFixture;

// The build defines this string. The launches in the first test that change its case count as
// wrong tokens only as long as it mixes upper and lower case.
const QString kToken = QStringLiteral(PRINTSENTRY_TOKEN);

class PrintSentryProcess : public ProcessFixture {};

TEST_F(PrintSentryProcess, WithoutItsExactTokenItEndsAtOnceAndTouchesNothing)
{
    // The file serves as a witness: a copy that got past its token check would take it, as the
    // next test shows, so finding it still there at the end proves that no launch went that far.
    touch(endSignal());
    // Near misses: no argument, the wrong case, one character short, a leading space, and the
    // right token in second place behind another argument.
    const QStringList launches[] = {
        {},
        {kToken.toLower()},
        {kToken.toUpper()},
        {kToken.chopped(1)},
        {QStringLiteral(" ") + kToken},
        {QStringLiteral("other"), kToken},
    };
    for (const QStringList& args : launches) {
        QProcess& p = start(args);
        EXPECT_TRUE(endedCleanly(p, 10000)) << args.join(u'|').toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(endSignal()));
    EXPECT_FALSE(QFileInfo::exists(countsFile()));
}

TEST_F(PrintSentryProcess, ALeftoverEndSignalIsTakenAtStartAndANewOneEndsIt)
{
    touch(endSignal());
    QProcess& p = start({kToken});
    // The file's removal is the sign that the start is over. A new signal made before this could
    // be taken as the leftover one and would not end the program.
    ASSERT_TRUE(testsupport::eventually([&] { return !QFileInfo::exists(endSignal()); }, 10000));
    EXPECT_FALSE(p.waitForFinished(2500));  // past two end checks

    touch(endSignal());
    EXPECT_TRUE(endedCleanly(p, 5000));
    EXPECT_FALSE(QFileInfo::exists(endSignal()));
}

TEST_F(PrintSentryProcess, ASecondCopyEndsAtOnceAndTheFirstClosesOnSigterm)
{
    QProcess& first = start({kToken});
    // The wait lets the first copy take its lock before the second starts, and shows that it stays
    // up.
    EXPECT_FALSE(first.waitForFinished(1000));
    QProcess& second = start({kToken});
    EXPECT_TRUE(endedCleanly(second, 10000));
    EXPECT_EQ(first.state(), QProcess::Running);

    // Until a handler is installed, SIGTERM kills the process by default. QProcess would report
    // that as a crash and endedCleanly would fail, so the signal waits for the handler.
    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::catchesSignal(first.processId()); }, 15000));
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    EXPECT_TRUE(endedCleanly(first, 10000));

    // With the first gone, a new copy runs.
    QProcess& third = start({kToken});
    EXPECT_FALSE(third.waitForFinished(1500));
    touch(endSignal());
    EXPECT_TRUE(endedCleanly(third, 5000));
}

TEST_F(PrintSentryProcess, ALockThatCannotBeMadeEndsItWithOneRecordNamingTheFile)
{
    // A folder where the lock file would be.
    const QString lockPath = testsupport::blockLock(m_runtime, QStringLiteral("Drevik Dadir Rovu Print Job Manager"));

    QProcess& p = start({kToken});
    EXPECT_TRUE(endedCleanly(p, 10000));
    const auto logged = testsupport::readErrorLog(app + QStringLiteral("ErrLog.vtxlog"));
    // Exactly one record: the failed lock must be reported, and must not be followed by further
    // errors on the way out.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].subFunc, QStringLiteral("FormCreate"));
    EXPECT_TRUE(logged[0].errDescription.contains(lockPath)) << logged[0].errDescription.toStdString();
    EXPECT_FALSE(QFileInfo::exists(countsFile()));
}

TEST_F(PrintSentryProcess, WithoutARuntimeFolderAnotherUsersObjectInTheSharedTemporaryFolderDoesNotStopIt)
{
    testsupport::SharedTmpSquatter squatter(::geteuid());
    if (const QString why = squatter.cannotSquat(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // The fixture's environment normally names a runtime folder. Removing it before the launches
    // sends the program to the shared temporary folder, where the squatter's object is waiting.
    m_env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    for (auto form : {testsupport::SharedTmpSquatter::File, testsupport::SharedTmpSquatter::Link,
                      testsupport::SharedTmpSquatter::Folder}) {
        SCOPED_TRACE(testsupport::SharedTmpSquatter::name(form));
        squatter.make(form);
        // Each round needs a fresh leftover signal, since the copy of the round before took its
        // own.
        touch(endSignal());
        QProcess& p = start({kToken});
        // Taking the leftover end signal shows it got past its lock.
        EXPECT_TRUE(testsupport::eventually([&] { return !QFileInfo::exists(endSignal()); }, 10000));
        EXPECT_EQ(p.state(), QProcess::Running);
        touch(endSignal());
        EXPECT_TRUE(endedCleanly(p, 10000));
        EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("ErrLog.vtxlog")));
        QFile::remove(endSignal());
    }
}

TEST_F(PrintSentryProcess, AServerThatTakesRequestsAndNeverAnswersDelaysTheEndByNoMoreThanAboutASecond)
{
    // A socket that lets clients connect and send, and never reads or answers.
    const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("silent.sock")));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroing the structure also ends the path: memcpy copies no terminator, and the strict size
    // check below keeps at least one zero byte behind the name.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Clients can connect as soon as the socket listens, without an accept, and wait in this
    // backlog.
    ASSERT_EQ(::listen(fd, 64), 0);
    // Replaces the fixture's address, where nothing answers, and must come before start so that
    // the program inherits it.
    m_env.insert(QStringLiteral("CUPS_SERVER"), QString::fromUtf8(path));

    QProcess& p = start({kToken});
    EXPECT_FALSE(p.waitForFinished(3000));  // asking, and waiting for answers
    touch(endSignal());
    // The limit is wider than the second in the test's name, because the program must first notice
    // the signal at its next end check.
    EXPECT_TRUE(endedCleanly(p, 3000));
    ::close(fd);
}

}  // namespace
