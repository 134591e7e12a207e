// The built DialupHelp as a process: its launch line, one copy at a time, its look and its exit.
#include "support/RuntimeFolderTest.h"
#include "support/LogReader.h"
#include "support/Eventually.h"
#include "support/ProcessSignals.h"
#include "support/ProcessTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// <tmp>/Rovu/ is the server folder with the skins; the program runs from <tmp>/Rovu/DialupHelp/.
class DialupHelpProcess : public testsupport::ProcessTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProcessTest::SetUp());
        server = m_dir.path() + QStringLiteral("/Rovu/");
        installProgram(QStringLiteral(DIALUPHELP_EXE), QStringLiteral("Rovu/DialupHelp/DialupHelp"));
        log = server + QStringLiteral("DialupHelp/ErrLog.vtxlog");
        QDir().mkpath(m_dir.path() + QStringLiteral("/cwd"));
    }

    void start(QProcess& p, const QStringList& arguments)
    {
        p.setWorkingDirectory(m_dir.path() + QStringLiteral("/cwd"));
        ProcessTest::start(p, arguments);
    }

    // Waits until the copy is up, then ends it the way a close request from outside does.
    static void closeFromOutside(QProcess& p)
    {
        ASSERT_TRUE(testsupport::eventually([&] { return testsupport::catchesSignal(p.processId()); }, 15000));
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(15000));
    }

    QString token() const { return QStringLiteral(ROVU_DIALUPHELP_TOKEN); }
    bool anyLog() const
    {
        return QFileInfo::exists(log) || QFileInfo::exists(m_dir.path() + QStringLiteral("/cwd/ErrLog.vtxlog"));
    }

    QString server;
    QString log;
};

}  // namespace

TEST_F(DialupHelpProcess, RefusedLaunchLinesEndAtOnceWithoutARecord)
{
    const QList<QStringList> refused = {
        {},
        {QStringLiteral("   ")},
        {token().toLower() + u'*' + server},
        {QStringLiteral(" ") + token() + u'*' + server},
    };
    for (const QStringList& arguments : refused) {
        QProcess p;
        start(p, arguments);
        ASSERT_TRUE(p.waitForFinished(15000)) << arguments.join(u'|').toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
    EXPECT_FALSE(anyLog());
}

TEST_F(DialupHelpProcess, TheRightTokenOpensTheWindowAndACloseRequestExitsWithCode1)
{
    // The arguments are joined with single blanks into the launch line.
    QStringList arguments = token().split(u' ');
    arguments.last() += u'*' + server + u'*';
    QProcess p;
    start(p, arguments);
    EXPECT_FALSE(p.waitForFinished(1500));
    closeFromOutside(p);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_FALSE(anyLog());
}

TEST_F(DialupHelpProcess, ASecondCopyEndsAndTheFirstRunsOn)
{
    // The token alone costs two records: once they are there, the first copy is up.
    QProcess first;
    start(first, {token()});
    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::readErrorLog(log).size() == 2; }, 15000));

    QProcess second;
    start(second, {token() + u'*' + server});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(testsupport::readErrorLog(log).size(), 2);

    closeFromOutside(first);
    EXPECT_EQ(first.exitCode(), 1);

    // With the first gone, a new copy starts and stays.
    QProcess third;
    start(third, {token() + u'*' + server});
    closeFromOutside(third);
    EXPECT_EQ(third.exitCode(), 1);
}

// In a runtime folder whose path leaves no room for a socket's name, the first copy cannot listen:
// it says so once, and a later copy that cannot reach it records that in the program's folder too.
TEST_F(DialupHelpProcess, AFirstCopyThatCannotListenRecordsItOnce)
{
    const QString runtime = testsupport::runtimeFolderTooLongForASocket(m_dir.path());
    ASSERT_FALSE(runtime.isEmpty());
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QProcess first;
    start(first, {token() + u'*' + server + u'*'});
    ASSERT_TRUE(testsupport::eventually([&] { return !testsupport::readErrorLog(log).isEmpty(); }, 15000));
    QProcess second;
    start(second, {token() + u'*' + server + u'*'});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    const QList<testsupport::LogRecord> logged = testsupport::readErrorLog(log);
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[0].errDescription.contains(QStringLiteral("cannot listen")))
        << logged[0].errDescription.toStdString();
    EXPECT_EQ(logged[1].errDescription, QStringLiteral("The running copy's window cannot be activated."));
    EXPECT_FALSE(QFileInfo::exists(m_dir.path() + QStringLiteral("/cwd/ErrLog.vtxlog")));
    closeFromOutside(first);
}

TEST_F(DialupHelpProcess, AStyleLoadsItsSkinFromTheServerFolder)
{
    QDir().mkpath(server + QStringLiteral("Resource/Styles"));
    QFile skin(server + QStringLiteral("Resource/Styles/VtxO10.aws"));
    ASSERT_TRUE(skin.open(QIODevice::WriteOnly));
    skin.write("[NormalSilver]\nWindow=#c0c0c0\n");
    skin.close();

    QProcess styled;
    start(styled, {token() + u'*' + server + QStringLiteral("*Vtx Silver O10")});
    // Its start is over once it handles the close request: it wrote nothing.
    closeFromOutside(styled);
    EXPECT_EQ(styled.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(styled.exitCode(), 1);
    EXPECT_FALSE(anyLog());

    // A style whose skin file is missing costs one record, and the window still opens.
    QProcess missing;
    start(missing, {token() + u'*' + server + QStringLiteral("*Vtx Silver O7")});
    closeFromOutside(missing);
    EXPECT_EQ(missing.exitCode(), 1);
    const QList<testsupport::LogRecord> logged = testsupport::readErrorLog(log);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].subFunc, QStringLiteral("Form_Load"));
}

// A log it cannot write: the records the token alone costs are lost, and that is said once on
// the standard error with the log's path and the reason.
TEST_F(DialupHelpProcess, ALogThatTakesNoRecordIsSaidOnceOnTheStandardError)
{
    ASSERT_TRUE(QDir().mkpath(log));
    QProcess p;
    start(p, {token()});
    QByteArray said;
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            said += p.readAllStandardError();
            return said.contains('\n');
        },
        15000));
    closeFromOutside(p);
    said += p.readAllStandardError();
    const QStringList lines = QString::fromLocal8Bit(said).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << said.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Drevik Dial-up Errors Guide: "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(log)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QString::fromLocal8Bit(std::strerror(EISDIR)))) << lines[0].toStdString();
}
