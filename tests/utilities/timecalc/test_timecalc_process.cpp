// The built TimeCalc as a process: its launch line, one copy at a time, and its exit code.
#include "platform/forms/RunningCopy.h"
#include "support/RuntimeFolderTest.h"
#include "support/LogReader.h"
#include "support/ProcessSignals.h"
#include "support/ProcessTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

// Starts the built program in a temporary folder tree and judges it from outside, by its exit
// code, the socket file in the runtime folder and the records in its error log. A first copy keeps
// running and has to be ended by a signal, while a later copy or a refused launch line ends by
// itself through runToEnd(). The tests wait for a visible sign, such as a socket, a record or a
// caught signal, before the next step, since the processes run at their own pace.
const QString kToken = QStringLiteral(ROVU_TIMECALC_TOKEN);

class TimeCalcProcess : public testsupport::ProcessTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up only returns from that function; this wrapper makes
        // it end this one as well.
        ASSERT_NO_FATAL_FAILURE(ProcessTest::SetUp());
        m_server = m_dir.path() + QStringLiteral("/Rovu/");
        m_app = m_server + QStringLiteral("TimeCalc/");
        // The working folder is kept apart from the program folder, so a log written relative to
        // the current directory shows up in workLog() instead of passing for the right one.
        m_work = m_dir.path() + QStringLiteral("/work");
        QDir().mkpath(m_work);
        installProgram(QStringLiteral(TIMECALC_EXE), QStringLiteral("Rovu/TimeCalc/TimeCalc"));
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // The test process moves to the same runtime folder, so that a RunningCopy made inside a
        // test meets the programs it starts.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
        ProcessTest::TearDown();
    }

    void start(QProcess& p, const QStringList& arguments)
    {
        p.setWorkingDirectory(m_work);
        ProcessTest::start(p, arguments);
    }

    // Runs a copy to its end, the test's own event loop going on meanwhile.
    int runToEnd(const QStringList& arguments)
    {
        QProcess p;
        // The spy is attached before the start, so even a copy that ends at once is counted.
        QSignalSpy finished(&p, &QProcess::finished);
        start(p, arguments);
        EXPECT_TRUE(finished.wait(15000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        return p.exitCode();
    }

    // Sockets are listed only under the System filter; a plain file filter would leave them out.
    bool listening() const { return !QDir(m_runtime).entryList({QStringLiteral("*.sock")}, QDir::System).isEmpty(); }
    // When the socket file was made, in nanoseconds; 0 when there is none.
    qint64 socketChanged() const
    {
        const QStringList sockets = QDir(m_runtime).entryList({QStringLiteral("*.sock")}, QDir::System);
        struct stat st {};
        // The empty check comes first because first() needs an entry. A failed stat also gives 0.
        if (sockets.isEmpty() || ::stat(QFile::encodeName(m_runtime + u'/' + sockets.first()).constData(), &st) != 0)
            return 0;
        // Widened to 64 bits before multiplying: 2 s and 5 ns become 2000000005.
        return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    }
    QString appLog() const { return m_app + QStringLiteral("ErrLog.vtxlog"); }
    QString workLog() const { return m_work + QStringLiteral("/ErrLog.vtxlog"); }

    QString m_server, m_app, m_work;
    QByteArray m_savedRuntime;
};

TEST_F(TimeCalcProcess, AnEmptyLineOrAWrongTokenEndsAtOnceWithoutARecord)
{
    // No argument at all, blanks only, and the token in lower case, which must not be accepted in
    // place of the real one.
    for (const QStringList& arguments :
         {QStringList{}, QStringList{QStringLiteral("  ")}, QStringList{kToken.toLower() + u'*' + m_server}}) {
        SCOPED_TRACE(arguments.join(u'|').toStdString());
        EXPECT_EQ(runToEnd(arguments), 0);
    }
    EXPECT_FALSE(listening());
    EXPECT_FALSE(QFileInfo::exists(appLog()));
    EXPECT_FALSE(QFileInfo::exists(workLog()));
}

TEST_F(TimeCalcProcess, ASecondCopyEndsAndTheFirstEndsWithExitCodeOneOnACloseRequest)
{
    // The launch line arrives as arguments, which join with blanks: the token's own blank too.
    QProcess first;
    start(first, {QStringLiteral("VTX"), QStringLiteral("TIME CLC*") + m_server + u'*'});
    // The second copy may start only once the first has its socket; otherwise it could become the
    // first itself and never end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listening(); }, 15000));
    QTest::qWait(200);

    EXPECT_EQ(runToEnd({kToken + u'*' + m_server + u'*'}), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_FALSE(QFileInfo::exists(appLog()));
    EXPECT_FALSE(QFileInfo::exists(workLog()));

    QSignalSpy finished(&first, &QProcess::finished);
    // Until the program has its handler in place, SIGTERM would kill it outright, and the exit
    // status would be a crash rather than code 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::catchesSignal(first.processId()); }, 15000));
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(finished.wait(15000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 1);

    // The immediate exit leaves its socket file behind; the next copy takes its place and serves.
    const qint64 stale = socketChanged();
    // A leftover file is required here. With 0, any socket would satisfy the later wait.
    ASSERT_NE(stale, 0);
    QProcess third;
    start(third, {kToken + u'*' + m_server + u'*'});
    // The leftover file already makes listening() true, so only a newer change time shows that the
    // third copy has made its own socket.
    ASSERT_TRUE(QTest::qWaitFor([&] { return socketChanged() > stale; }, 15000));
    EXPECT_EQ(runToEnd({kToken + u'*' + m_server + u'*'}), 0);
    EXPECT_FALSE(QFileInfo::exists(workLog()));
    EXPECT_EQ(third.state(), QProcess::Running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::catchesSignal(third.processId()); }, 15000));
    third.terminate();
    EXPECT_TRUE(third.waitForFinished(15000));
}

TEST_F(TimeCalcProcess, ARunningCopyThatDoesNotAnswerCostsOneRecordInTheProgramFolder)
{
    // The test itself poses as the first copy and does nothing when called. The name must match
    // the program's exactly, shortened ending included, or the program would count itself first
    // and run until the wait in runToEnd() fails.
    platform::RunningCopy silent(QStringLiteral("Drevik Download \\ Upload Time Calculato"));
    ASSERT_TRUE(silent.isFirst());
    // Failing to reach the running copy still ends with code 0; the log record is the only trace.
    EXPECT_EQ(runToEnd({kToken + u'*' + m_server + u'*'}), 0);
    const QList<testsupport::LogRecord> logged = testsupport::readErrorLog(appLog());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].project, QStringLiteral("Drevik Download Time Calculator"));
    EXPECT_EQ(logged[0].subFunc, QStringLiteral("Form_Load"));
    EXPECT_EQ(logged[0].errDescription, QStringLiteral("The running copy's window could not be activated."));
    EXPECT_FALSE(QFileInfo::exists(workLog()));
}

// In a runtime folder whose path leaves no room for a socket's name, the first copy cannot listen:
// it says so once, and a later copy that cannot reach it records that beside it.
TEST_F(TimeCalcProcess, AFirstCopyThatCannotListenRecordsItOnce)
{
    const QString runtime = testsupport::runtimeFolderTooLongForASocket(m_dir.path());
    ASSERT_FALSE(runtime.isEmpty());
    // Only the started programs get this folder. The test's own stays as it was, so listening()
    // cannot tell when the first copy is up.
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QProcess first;
    start(first, {kToken + u'*' + m_server + u'*'});
    // With no socket to wait for, the first copy's own record is the sign that it has started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !testsupport::readErrorLog(appLog()).isEmpty(); }, 15000));
    // The later copy still ends, so being first does not depend on being able to listen.
    EXPECT_EQ(runToEnd({kToken + u'*' + m_server + u'*'}), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    const QList<testsupport::LogRecord> logged = testsupport::readErrorLog(appLog());
    // One record from each copy, in the order they were written; a repeated complaint from the
    // first would make three.
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[0].errDescription.contains(QStringLiteral("cannot listen")))
        << logged[0].errDescription.toStdString();
    EXPECT_TRUE(logged[0].errDescription.contains(runtime)) << logged[0].errDescription.toStdString();
    EXPECT_EQ(logged[1].errDescription, QStringLiteral("The running copy's window could not be activated."));
    EXPECT_FALSE(QFileInfo::exists(workLog()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::catchesSignal(first.processId()); }, 15000));
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(15000));
}

TEST_F(TimeCalcProcess, TheTokenAloneRecordsItsMissingFieldsInTheProgramFolder)
{
    QProcess p;
    start(p, {kToken});
    // The records must land in the program folder although the line names no folder, and the
    // program must stay open after writing them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::readErrorLog(appLog()).size() == 2; }, 15000));
    EXPECT_EQ(p.state(), QProcess::Running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::catchesSignal(p.processId()); }, 15000));
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitCode(), 1);
}

}  // namespace
