// The built program as a process: its launch checks and one copy at a time.
#include "support/StandIn.h"
#include "support/Eventually.h"
#include "support/LogReader.h"
#include "support/ProcessSignals.h"
#include "support/RuntimeFolderTest.h"
#include "support/ProcessTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class VtxStartUpProcess : public testsupport::ProcessTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only leaves that function; the macro makes this one
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(ProcessTest::SetUp());
        folder = m_dir.filePath(QStringLiteral("Rovu"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Resource")));
        installProgram(QStringLiteral(VTXSTARTUP_EXE), QStringLiteral("Rovu/VtxStartUp"));
        record = m_dir.filePath(QStringLiteral("server-record.txt"));
        ASSERT_TRUE(testsupport::writeStandIn(folder + QStringLiteral("/Drevik Dadir Rovu.exe"), record));
    }

    // True once the process holds its instance lock, seen in the kernel's lock table.
    static bool holdsLock(const QProcess& p)
    {
        QFile locks(QStringLiteral("/proc/locks"));
        if (!locks.open(QIODevice::ReadOnly))
            return false;
        // The spaces on both sides keep process 12 from matching a line about 123 or 512.
        const QByteArray pid = ' ' + QByteArray::number(p.processId()) + ' ';
        // Any FLOCK entry of the process counts; the locked file itself is not compared.
        for (const QByteArray& line : locks.readAll().split('\n'))
            if (line.contains("FLOCK") && line.contains(pid))
                return true;
        return false;
    }

    QString folder, record;
};

}  // namespace

TEST_F(VtxStartUpProcess, AnythingButTheExactTokenEndsAtOnceWithoutTrace)
{
    const QString token = QStringLiteral(VTXSTARTUP_TOKEN);
    // The first row has no arguments at all, which the strip fixture cannot express.
    const QList<QStringList> lines = {
        {},
        {token.toLower()},
        {token + u' '},
        {QString(), token},  // argument text " <token>"
        {token, QStringLiteral("x")},
    };
    for (const QStringList& arguments : lines) {
        SCOPED_TRACE(arguments.join(u'|').toStdString());
        QProcess p;
        start(p, arguments);
        // Ten seconds are far less than the thirty of the countdown, so a wrongly accepted command
        // line shows up as a timeout.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Resource/ErrLog.vtxlog")));
    EXPECT_FALSE(QFile::exists(record));

    // The exact token keeps it counting.
    QProcess right;
    start(right, {token});
    // waitForFinished returning false is the wanted result: the process is still running after 1.5
    // seconds.
    EXPECT_FALSE(right.waitForFinished(1500));
    // SIGTERM may only be sent once the program handles it. Before that the default action would
    // kill the process, and the exit checks would fail.
    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::catchesSignal(right.processId()); }, 10000));
    ::kill(static_cast<pid_t>(right.processId()), SIGTERM);
    ASSERT_TRUE(right.waitForFinished(10000));
    EXPECT_EQ(right.exitCode(), 0);
}

TEST_F(VtxStartUpProcess, ASecondCopyEndsAtOnceAndTheFirstKeepsCountingUntilClosed)
{
    const QString token = QStringLiteral(VTXSTARTUP_TOKEN);
    QProcess first;
    start(first, {token});
    // The second copy must not start before the first holds the lock, or it could win the lock
    // itself and the first would be the one to end.
    ASSERT_TRUE(testsupport::eventually([&] { return holdsLock(first); }, 10000));

    QProcess second;
    start(second, {token});
    // Must end within ten seconds, so a copy that counts down as well fails here.
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // Closed from outside while counting: no server start.
    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::catchesSignal(first.processId()); }, 10000));
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(10000));
    // Death by the signal would be reported as CrashExit, so this shows that the signal led to an
    // ordinary close.
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    // Leaves a server started by mistake some time to write its record before its absence is
    // checked.
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(record));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Resource/ErrLog.vtxlog")));
}

TEST_F(VtxStartUpProcess, ALockThatCannotBeMadeCostsOneRecordAndTheServerIsStartedAllTheSame)
{
    // Has to come before the start, since the lock is tried while the program loads. The returned
    // path is looked for in the log record below.
    const QString lock = testsupport::blockLock(m_runtime, QStringLiteral("VtxStartUp"));
    QProcess p;
    start(p, {QStringLiteral(VTXSTARTUP_TOKEN)});

    // The whole countdown runs: the server is started some 30 seconds after the start.
    EXPECT_FALSE(testsupport::waitForRecord(record, 90000).isEmpty());
    // It may have ended while the wait above let events run.
    ASSERT_TRUE(testsupport::eventually([&] { return p.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);

    const QList<testsupport::LogRecord> records =
        testsupport::readErrorLog(folder + QStringLiteral("/Resource/ErrLog.vtxlog"));
    // One record for the lock alone: the server start that followed succeeded and added none.
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].project, QStringLiteral("VTX Server_StartUp"));
    // Form_Load, not Timer1_Timer: the failure belongs to the start checks, and the countdown went
    // on after it.
    EXPECT_EQ(records[0].subFunc, QStringLiteral("Form_Load"));
    EXPECT_TRUE(records[0].errDescription.contains(lock)) << records[0].errDescription.toStdString();
}
