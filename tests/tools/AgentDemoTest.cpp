// The README's demos of the programs without a window of their own to drive: each does its job,
// checks what the program did, ends with the code that says how it ended and leaves nothing it
// started running.
#include "DemoRun.h"

#include "support/Eventually.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// The demos' own codes (README, tools/demo/lib.sh).
constexpr int kCheckFailed = 10;
constexpr int kSecondCopy = 11;
constexpr int kUnwritable = 13;

void expectRun(const demotest::DemoRun& run, int exitCode, const QString& shows)
{
    EXPECT_TRUE(run.finished) << "still running after its bound";
    EXPECT_EQ(run.exitCode, exitCode);
    EXPECT_TRUE(run.output.contains(shows)) << "expected to show: " << shows.toStdString();
    EXPECT_FALSE(run.leftBehind) << "a process it started still runs";
    if (::testing::Test::HasFailure())
        std::fprintf(stderr, "%s\n", qPrintable(run.output));
}

TEST(AgentDemos, SendAgentDemoChecksTheStationsCopy)
{
    {
        SCOPED_TRACE("a 40 MiB push in the dialog");
        const demotest::DemoRoot root;
        ASSERT_TRUE(root.isValid());
        expectRun(demotest::runDemo(root, QStringLiteral("SendAgent"), {}, 240), 0,
                  QStringLiteral("the station holds the file byte for byte"));
    }
    {
        // A file SendAgent does not send: the station never gets it.
        SCOPED_TRACE("a 2 GiB file, hidden");
        const demotest::DemoRoot root;
        ASSERT_TRUE(root.isValid());
        const QString send = root.demoFolder() + QStringLiteral("/Rovu/Send");
        ASSERT_TRUE(QDir().mkpath(send));
        QFile big(send + QStringLiteral("/Rovu demo.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(2) << 30));
        big.close();
        expectRun(demotest::runDemo(root, QStringLiteral("SendAgent"), {QStringLiteral("hidden")}, 240), kCheckFailed,
                  QStringLiteral("the station did not receive the whole file"));
    }
}

TEST(AgentDemos, RecvAgentDemoStoresEveryUploadWhereItBelongs)
{
    // Persian letters in the demo folder's name: the moved save folder is named through the change
    // file, which RecvAgent reads in Windows-1256.
    for (const QString& name : {QStringLiteral("demo"), QStringLiteral("دمو پوشه")}) {
        SCOPED_TRACE(name.toStdString());
        const demotest::DemoRoot root(name);
        ASSERT_TRUE(root.isValid());
        expectRun(demotest::runDemo(root, QStringLiteral("RecvAgent"), {}, 240), 0,
                  QStringLiteral("closed from outside, exit code 1"));
        const QString recv = root.demoFolder() + QStringLiteral("/Rovu/RecvAgent");
        EXPECT_TRUE(QFile::exists(recv + QStringLiteral("/Moved/after-move.txt")));
        // The folder tree holds the two save folders and nothing of another name.
        EXPECT_EQ(QDir(recv).entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(u' ').toStdString(), "Moved RecvFiles");
        for (const QString& entry : QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            EXPECT_TRUE(entry == name || entry == QLatin1String("runtime") || entry == QLatin1String("config"))
                << "a folder of another name: " << entry.toStdString();
    }
}

TEST(AgentDemos, RecvAgentDemoSaysWhyItCannotRun)
{
    {
        // Another RecvAgent of the same user, as the demo's locks see it.
        SCOPED_TRACE("a second copy");
        const demotest::DemoRoot root;
        ASSERT_TRUE(root.isValid());
        QProcess other;
        other.setProcessEnvironment(root.environment());
        other.setWorkingDirectory(root.path());
        const QString copy = root.path() + QStringLiteral("/RecvAgent");
        ASSERT_TRUE(QFile::copy(QStringLiteral(RECVAGENT_EXE), copy));
        other.start(copy, {QStringLiteral(ROVU_RECVAGENT_TOKEN "*0*")});
        ASSERT_TRUE(other.waitForStarted());
        // It holds its lock once it has read its launch line and recorded the port it refuses.
        ASSERT_TRUE(testsupport::eventually(
            [&] { return QFile::exists(root.path() + QStringLiteral("/ErrLog.vtxlog")); }, 30000));
        const demotest::DemoRun run = demotest::runDemo(root, QStringLiteral("RecvAgent"), {}, 120);
        expectRun(run, kSecondCopy, QStringLiteral("as a second copy does: another RecvAgent of this user runs"));
        EXPECT_FALSE(run.output.contains(QStringLiteral("listening on port")));
        EXPECT_EQ(other.state(), QProcess::Running);
        other.terminate();
        other.waitForFinished();
    }
    {
        // Farsi yeh, which Windows-1256 lacks.
        SCOPED_TRACE("a folder name that Windows-1256 cannot write");
        const demotest::DemoRoot root(QStringLiteral("سیستم"));
        ASSERT_TRUE(root.isValid());
        const demotest::DemoRun run = demotest::runDemo(root, QStringLiteral("RecvAgent"), {}, 120);
        expectRun(run, kUnwritable, QStringLiteral("cannot be written in Windows-1256"));
        EXPECT_FALSE(QFile::exists(root.demoFolder() + QStringLiteral("/Rovu/RecvAgent/RecvFiles")));
    }
}

struct Command {
    int exitCode = -1;
    QString output;
};

Command command(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    Command c;
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit)
        c.exitCode = p.exitCode();
    c.output = QString::fromUtf8(p.readAll());
    return c;
}

bool schedulerRunning()
{
    return command(QStringLiteral("lpstat"), {QStringLiteral("-r")}).output.contains(QLatin1String("is running"));
}

// The PrintSentry demo works with the system's print server: it starts cupsd and adds its queue
// where they are missing, which only root (or sudo) may, and it must take both away again.
TEST(AgentDemos, PrintSentryDemoCountsItsPagesAndTakesAwayWhatItAdded)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the PrintSentry demo starts the system's cupsd and adds a queue: this test runs only as root";
    for (const char* tool : {"cupsd", "lpadmin", "lpstat", "lp", "cupsdisable"})
        if (QStandardPaths::findExecutable(QLatin1String(tool), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
                .isEmpty())
            GTEST_SKIP() << tool << " is not installed (tools/setup.sh installs CUPS)";
    if (!QFile::exists(QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")))
        GTEST_SKIP() << "cups-pdf is not installed (tools/setup.sh installs it)";
    if (schedulerRunning())
        GTEST_SKIP() << "the system's cupsd runs already: the test leaves a server it did not start alone";
    const QString queue = QStringLiteral("PDF");
    {
        SCOPED_TRACE("no server, no queue");
        const demotest::DemoRoot root;
        ASSERT_TRUE(root.isValid());
        const demotest::DemoRun run = demotest::runDemo(root, QStringLiteral("PrintSentry"), {}, 240);
        expectRun(run, 0, QStringLiteral("6 pages counted for localhost"));
        EXPECT_TRUE(run.output.contains(QStringLiteral("removing the queue PDF it added")));
        EXPECT_FALSE(schedulerRunning()) << "the cupsd the demo started still runs";
    }
    {
        // A server and a paused queue of the test's: the demo's job stays queued and is not counted.
        SCOPED_TRACE("a paused queue");
        QProcess cupsd;
        cupsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        cupsd.start(QStringLiteral("cupsd"), {QStringLiteral("-f")});
        ASSERT_TRUE(cupsd.waitForStarted());
        ASSERT_TRUE(testsupport::eventually(schedulerRunning, 20000));
        const Command added =
            command(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                                                QStringLiteral("cups-pdf:/"), QStringLiteral("-P"),
                                                QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")});
        EXPECT_EQ(added.exitCode, 0) << added.output.toStdString();
        EXPECT_EQ(command(QStringLiteral("cupsdisable"), {queue}).exitCode, 0);

        const demotest::DemoRoot root;
        ASSERT_TRUE(root.isValid());
        const demotest::DemoRun run = demotest::runDemo(root, QStringLiteral("PrintSentry"), {}, 240);
        expectRun(run, kCheckFailed, QStringLiteral("the pages were not counted within 60 s"));
        // Its job went with it; the server and the queue it found stay.
        EXPECT_EQ(command(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}).output.toStdString(), "");
        EXPECT_TRUE(schedulerRunning());
        EXPECT_EQ(command(QStringLiteral("lpstat"), {QStringLiteral("-p"), queue}).exitCode, 0);

        command(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue});
        cupsd.terminate();
        EXPECT_TRUE(cupsd.waitForFinished(30000));
    }
}

}  // namespace
