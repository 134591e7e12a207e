// SendAgent and the station stand-in as the processes they are, on loopback.
#include "FakeStation.h"
#include "SendAgentTestSupport.h"
#include "support/LogReader.h"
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
        return QStringList{token,
                           QStringLiteral("127.0.0.1"),
                           path,
                           QStringLiteral("64"),
                           QString::number(port),
                           QStringLiteral("/nowhere/"),
                           QString(),
                           QStringLiteral("St"),
                           QStringLiteral("C:\\In\\"),
                           hidden}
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

    // Pushes a file of `size` bytes to the station stand-in, which must store it whole.
    void deliver(const QString& name, qsizetype size, const QString& hidden, const QStringList& stationOptions)
    {
        const QString store = m_dir.filePath(QStringLiteral("store-%1-%2").arg(hidden, name));
        ASSERT_TRUE(QDir().mkpath(store));
        const QString portFile = store + QStringLiteral(".port");
        QProcess station;
        station.start(kStation, QStringList{QStringLiteral("receive"), QStringLiteral("--folder"), store,
                                            QStringLiteral("--once"), QStringLiteral("--port-file"), portFile} +
                                    stationOptions);
        ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(portFile) && QFile(portFile).size() > 0; }));
        QFile pf(portFile);
        ASSERT_TRUE(pf.open(QIODevice::ReadOnly));
        const int port = pf.readAll().trimmed().toInt();

        const QString path = file(name, size);
        EXPECT_EQ(run({line(kToken, port, path, hidden)}), 0);
        // The station may have ended while SendAgent still ran, and waitForFinished() answers false
        // for a process whose end was already seen.
        ASSERT_TRUE(testsupport::waitUntil([&] { return station.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(station.exitCode(), 0);
        const QByteArray said = station.readAllStandardOutput();
        EXPECT_TRUE(said.contains(QStringLiteral("stored %1 %2 bytes dest=C*\\In\\").arg(name).arg(size).toUtf8()))
            << said.toStdString();
        QFile stored(store + u'/' + name);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_TRUE(stored.readAll() == testsupport::fileBytes(size));
        QFile::remove(path);
    }
};

TEST_F(Process, DeliversAFileByteForByteToTheStationStandIn)
{
    for (const char* hidden : {"False", "True"}) {
        SCOPED_TRACE(hidden);
        deliver(QStringLiteral("photo 1.jpg"), 3 * 1024 * 1024 + 17, QString::fromLatin1(hidden), {});
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("ErrLog.vtxlog"))));
}

// A station that answers while it receives: closing the connection while its bytes wait unread
// would reset it and lose the tail of the file that was still on its way.
TEST_F(Process, AStationThatWritesBackStillReceivesEveryByte)
{
    // A station that reads at its own pace keeps megabytes in the system's buffers at the end.
    for (const char* hidden : {"False", "True"}) {
        SCOPED_TRACE(hidden);
        deliver(QStringLiteral("talk-%1.bin").arg(QLatin1String(hidden)), qsizetype{6} * 1024 * 1024,
                QString::fromLatin1(hidden),
                {QStringLiteral("--talk"), QStringLiteral("1"), QStringLiteral("--rate"), QStringLiteral("8192")});
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("ErrLog.vtxlog"))));
}

// Hidden, a push that fails ends the program as a success does, so its log must tell: one record
// naming where it failed, the station and the file.
TEST_F(Process, AFailedHiddenPushEndsWithOneRecordOfIt)
{
    const QString path = file(QStringLiteral("lost.bin"), 65536);
    enum Station { None, StandIn, ClosesAtAccept };
    const struct {
        const char* name;
        Station station;
        QStringList stationOptions;
        QStringList subFuncs;  // the record's procedure, one of these
        const char* errNum;
        const char* said;
    } cases[] = {
        {"refused port", None, {}, {QStringLiteral("SckSendFile_Error")}, "10061", ""},
        // Whether its reset comes before this side saw the connection made or after, one record.
        {"closes at the accept",
         ClosesAtAccept,
         {},
         {QStringLiteral("SckSendFile_Error"), QStringLiteral("SckSendFile_Close")},
         "10054",
         ""},
        // Its end of stream comes before the bytes; it reads half 3 s later and resets.
        {"shuts at once, reads half late, resets",
         StandIn,
         {QStringLiteral("--shut-at-once"), QStringLiteral("--rcvbuf"), QStringLiteral("4096"),
          QStringLiteral("--read-after"), QStringLiteral("3000"), QStringLiteral("--reset-after"),
          QStringLiteral("32768")},
         {QStringLiteral("SckSendFile_Close")},
         "10054",
         "reset lost.bin after "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString log = m_dir.filePath(QStringLiteral("ErrLog.vtxlog"));
        QFile::remove(log);
        QProcess station;
        testsupport::FakeStation refusing;
        refusing.closeAtAccept();
        int port = c.station == ClosesAtAccept ? refusing.port() : testsupport::closedPort();
        if (c.station == StandIn) {
            station.start(kStation,
                          QStringList{QStringLiteral("receive"), QStringLiteral("--discard"), QStringLiteral("--once")} +
                              c.stationOptions);
            ASSERT_TRUE(station.waitForStarted());
            ASSERT_TRUE(testsupport::waitUntil([&] { return station.canReadLine(); }));
            port = QString::fromLatin1(station.readLine()).section(u' ', 1).trimmed().toInt();
        }
        EXPECT_EQ(run({line(kToken, port, path, QStringLiteral("True"))}), 0);
        if (c.station == StandIn) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return station.state() == QProcess::NotRunning; }, 20000));
            const QByteArray said = station.readAllStandardOutput();
            EXPECT_TRUE(said.startsWith(c.said)) << said.toStdString();
        }
        const auto records = testsupport::readErrorLog(log);
        ASSERT_EQ(records.size(), 1);
        EXPECT_TRUE(c.subFuncs.contains(records[0].subFunc)) << qPrintable(records[0].subFunc);
        EXPECT_EQ(records[0].errNum, QString::fromLatin1(c.errNum));
        EXPECT_TRUE(records[0].errDescription.contains(QStringLiteral("127.0.0.1:%1").arg(port)));
        EXPECT_TRUE(records[0].errDescription.contains(path));
    }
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
    // Under way: the header and the first chunks have come, the rest is held back.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !station.connections.empty() && station.connections[0]->socket->bytesAvailable() > 0; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::catchesSignal(p.processId()); }));
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(testsupport::waitUntil([&] { return p.state() == QProcess::NotRunning; }));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    station.resume();  // the close queues behind the bytes held back
    EXPECT_TRUE(station.waitForPeerClose(0));
}

}  // namespace
