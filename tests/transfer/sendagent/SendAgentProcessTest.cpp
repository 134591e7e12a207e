// SendAgent and the station stand-in as the processes they are, on loopback.
#include "FakeStation.h"
#include "SendAgentTestSupport.h"
#include "support/ProcessSignals.h"
#include "support/ProcessTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kSendAgent = QStringLiteral(SENDAGENT_EXE);
const QString kStation = QStringLiteral(STATION_EXE);
const QString kToken = QStringLiteral(ROVU_SENDAGENT_TOKEN);

class Process : public testsupport::ProcessTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProcessTest::SetUp());
        // The program keeps its log beside itself; run a copy in a folder of its own.
        installProgram(kSendAgent, QStringLiteral("SendAgent"));
    }

    QString file(const QString& name, qsizetype size)
    {
        QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testsupport::fileBytes(size));
        return path;
    }

    static QString line(const QString& token, int port, const QString& path, const QString& hidden)
    {
        return QStringList{token, QStringLiteral("127.0.0.1"), path, QStringLiteral("64"), QString::number(port),
                           QStringLiteral("/nowhere/"), QString(), QStringLiteral("St"),
                           QStringLiteral("C:\\In\\"), hidden}
            .join(QStringLiteral("**"));
    }

    // Runs SendAgent to its end; its exit code, or -1 when it did not end in time.
    int run(const QStringList& args, int ms = 20000)
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(m_exe, args);
        if (!p.waitForStarted() || !testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }, ms)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST_F(Process, DeliversAFileByteForByteToTheStationStandIn)
{
    for (const char* hidden : {"False", "True"}) {
        SCOPED_TRACE(hidden);
        const QString store = m_dir.filePath(QStringLiteral("store-%1").arg(QLatin1String(hidden)));
        ASSERT_TRUE(QDir().mkpath(store));
        const QString portFile = store + QStringLiteral(".port");
        QProcess station;
        station.start(kStation, {QStringLiteral("receive"), QStringLiteral("--folder"), store, QStringLiteral("--once"),
                                 QStringLiteral("--port-file"), portFile});
        ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(portFile) && QFile(portFile).size() > 0; }));
        QFile pf(portFile);
        ASSERT_TRUE(pf.open(QIODevice::ReadOnly));
        const int port = pf.readAll().trimmed().toInt();

        const QString path = file(QStringLiteral("photo 1.jpg"), 3 * 1024 * 1024 + 17);
        EXPECT_EQ(run({line(kToken, port, path, QString::fromLatin1(hidden))}), 0);
        // The wait above lets events run: the station may be seen to have ended already.
        ASSERT_TRUE(station.state() == QProcess::NotRunning || station.waitForFinished(10000));
        EXPECT_EQ(station.exitCode(), 0);
        EXPECT_TRUE(station.readAllStandardOutput().contains("stored photo 1.jpg 3145745 bytes dest=C*\\In\\"));
        QFile stored(store + QStringLiteral("/photo 1.jpg"));
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(stored.readAll(), testsupport::fileBytes(3 * 1024 * 1024 + 17));
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("ErrLog.vtxlog"))));
}

TEST_F(Process, EndsAtOnceAndSilentlyWithoutItsLaunchLine)
{
    testsupport::FakeStation station;
    const QString path = file(QStringLiteral("a.bin"), 10);
    QStringList nine = line(kToken, station.port(), path, QStringLiteral("True")).split(QStringLiteral("**"));
    nine.removeLast();
    const QList<QStringList> lines = {
        {},
        {QStringLiteral("   ")},
        {line(kToken.toLower(), station.port(), path, QStringLiteral("True"))},
        {nine.join(QStringLiteral("**"))},
    };
    for (const QStringList& args : lines) {
        SCOPED_TRACE(qPrintable(args.join(u' ')));
        EXPECT_EQ(run(args, 5000), 0);
    }
    QTest::qWait(100);
    EXPECT_TRUE(station.connections.empty());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("ErrLog.vtxlog"))));
}

TEST_F(Process, AClosingSignalCancelsTheTransferAndEnds)
{
    testsupport::FakeStation station;
    station.hold();
    const QString path = file(QStringLiteral("long.bin"), qsizetype{64} * 1024 * 1024);
    QProcess p;
    p.setProcessEnvironment(m_env);
    p.start(m_exe, {line(kToken, station.port(), path, QStringLiteral("True"))});
    ASSERT_TRUE(station.waitForConnections(1));
    QTest::qWait(300);  // under way: header and the first chunks sent, the rest held back
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::catchesSignal(p.processId()); }));
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    station.resume();  // the close queues behind the bytes held back
    EXPECT_TRUE(station.waitForPeerClose(0));
}

}  // namespace
