// The built RecvAgent as a process: its launch line, one copy at a time, and a close from outside.
#include "support/Eventually.h"
#include "support/LogReader.h"
#include "support/NamedPipe.h"
#include "support/ProcessSignals.h"
#include "support/ProcessTest.h"
#include "RecvTestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kWaitMs = 15000;

class RecvAgentProcess : public testsupport::ProcessTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProcessTest::SetUp());
        folder = m_dir.path() + "/Rovu/RecvAgent/";
        installProgram(QStringLiteral(RECVAGENT_EXE), "Rovu/RecvAgent/RecvAgent");
        save = m_dir.path() + "/uploads/";
        // A port that was free a moment ago.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::Any, 0));
        port = probe.serverPort();
    }

    void start(QProcess& p, const QString& line) { ProcessTest::start(p, QProcess::splitCommand(line)); }

    std::unique_ptr<QTcpSocket> connectStation()
    {
        auto s = std::make_unique<QTcpSocket>();
        // The program may still be starting.
        for (int attempt = 0; attempt < 100; ++attempt) {
            s->connectToHost(QHostAddress::LocalHost, port);
            if (s->waitForConnected(kWaitMs))
                return s;
            QTest::qWait(100);
        }
        ADD_FAILURE() << "RecvAgent does not listen on " << port;
        return s;
    }

    static void send(QTcpSocket& s, const QByteArray& bytes)
    {
        s.write(bytes);
        while (s.bytesToWrite() > 0 && s.waitForBytesWritten(kWaitMs)) {
        }
    }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QString folder;
    QString save;
    quint16 port = 0;
};

TEST_F(RecvAgentProcess, EndsAtOnceWithoutItsLaunchLine)
{
    for (const QString& line : {QString(), QString("VTX RECV AGNT*%1").arg(port), QString("WRONG*%1*/tmp").arg(port)}) {
        QProcess p;
        start(p, line);
        ASSERT_TRUE(p.waitForFinished(kWaitMs)) << line.toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(folder + "ErrLog.vtxlog"));
}

TEST_F(RecvAgentProcess, ServesUntilClosedFromOutsideThenExitsWithCodeOne)
{
    const QString line = QString("\"VTX RECV AGNT*%1*%2\"").arg(port).arg(save);
    QProcess agent;
    start(agent, line);
    // Three stations at once, their bytes interleaved.
    QByteArray big(qsizetype{3} * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 5);
    const std::pair<QByteArray, QByteArray> uploads[] = {{"done.txt", "hello world"},
                                                         {"big.bin", big},
                                                         {"Station 3\\photo.jpg", QByteArray(70000, '\xff')}};
    std::vector<std::unique_ptr<QTcpSocket>> stations;
    std::vector<QByteArray> left;
    for (const auto& [name, content] : uploads) {
        stations.push_back(connectStation());
        left.push_back(QByteArray::number(content.size()) + "," + name + ":" + content);
    }
    while (std::any_of(left.begin(), left.end(), [](const QByteArray& l) { return !l.isEmpty(); })) {
        for (size_t i = 0; i < left.size(); ++i) {
            send(*stations[i], left[i].left(50000));
            left[i].remove(0, std::min<qsizetype>(50000, left[i].size()));
        }
    }
    for (auto& s : stations)
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    EXPECT_EQ(read(save + "done.txt"), "hello world");
    EXPECT_EQ(read(save + "big.bin"), big);
    EXPECT_EQ(read(save + "photo.jpg"), QByteArray(70000, '\xff'));

    // A second copy ends at once and leaves the first serving.
    QProcess second;
    start(second, line);
    ASSERT_TRUE(second.waitForFinished(kWaitMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(agent.state(), QProcess::Running);

    auto running = connectStation();
    send(*running, "1000,running.txt:only a part");
    // Under way: its bytes so far are in the save folder, under a name of its own.
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            const QFileInfoList parts = QDir(save).entryInfoList({".RecvAgent-*"}, QDir::Files | QDir::Hidden);
            return parts.size() == 1 && parts[0].size() == qint64(sizeof "only a part" - 1);
        },
        kWaitMs));
    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::catchesSignal(agent.processId()); }, 15000));
    ::kill(pid_t(agent.processId()), SIGTERM);
    ASSERT_TRUE(agent.waitForFinished(kWaitMs));
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agent.exitCode(), 1);
    EXPECT_EQ(QDir(save).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"big.bin", "done.txt", "photo.jpg"}));
    EXPECT_EQ(read(save + "done.txt"), "hello world");
}

// Killed in the middle of uploads, it leaves its temporary files; the next start on that save
// folder removes them, and only them, and the earlier files are whole.
TEST_F(RecvAgentProcess, AKilledRunLeavesNothingAfterTheNextStart)
{
    const QString line = QString("VTX RECV AGNT*%1*%2").arg(port).arg(save);
    QDir().mkpath(save);
    {
        QFile keep(save + "keep.txt");
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("the earlier upload");
    }
    // Look alike, but not its own: another name, and a link.
    QFile(save + ".RecvAgent-notes.txt").open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(save + "keep.txt", save + ".RecvAgent-zz9.part"));
    const QStringList others{".RecvAgent-notes.txt", ".RecvAgent-zz9.part", "keep.txt"};

    auto agent = std::make_unique<QProcess>();
    start(*agent, line);
    std::vector<std::unique_ptr<QTcpSocket>> stations;
    for (const char* upload : {"100,keep.txt:partial", "100,new.bin:abc", "100,other.bin:xyz"}) {
        stations.push_back(connectStation());
        send(*stations.back(), upload);
    }
    auto temporaries = [&] {
        QStringList names = QDir(save).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& other : others)
            names.removeAll(other);
        return names;
    };
    ASSERT_TRUE(testsupport::eventually([&] { return temporaries().size() == 3; }, kWaitMs))
        << temporaries().join(' ').toStdString();
    ::kill(pid_t(agent->processId()), SIGKILL);
    ASSERT_TRUE(agent->waitForFinished(kWaitMs));
    EXPECT_EQ(temporaries().size(), 3);

    agent = std::make_unique<QProcess>();
    start(*agent, line);
    auto probe = connectStation();  // listening: the start is done
    EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(' ').toStdString();
    EXPECT_EQ(QDir(save).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), others);
    EXPECT_EQ(read(save + "keep.txt"), "the earlier upload");
    ::kill(pid_t(agent->processId()), SIGKILL);
    agent->waitForFinished(kWaitMs);
}

// Killed in the middle of uploads into a folder that a change file had named: after a restart on
// another folder, a change back to that one removes what the killed run left there.
TEST_F(RecvAgentProcess, AKilledRunsLeftoversGoWhenTheirFolderIsTheSaveFolderAgain)
{
    const QString line = QString("VTX RECV AGNT*%1*%2").arg(port).arg(save);
    const QString moved = m_dir.path() + "/moved/";
    auto changeTo = [&](const QString& folder) {
        QFile change(this->folder + "RecvDir.dll");
        ASSERT_TRUE(change.open(QIODevice::WriteOnly));
        change.write(("*b*" + folder + "*e*").toUtf8());
        change.close();
        ASSERT_TRUE(testsupport::eventually([&] { return !QFileInfo::exists(this->folder + "RecvDir.dll"); }, kWaitMs));
    };
    auto inMoved = [&] { return QDir(moved).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); };

    auto agent = std::make_unique<QProcess>();
    start(*agent, line);
    connectStation();  // listening: the start is done
    changeTo(moved);
    std::vector<std::unique_ptr<QTcpSocket>> stations;
    for (const char* upload : {"100,a.bin:abc", "100,b.bin:xyz"}) {
        stations.push_back(connectStation());
        send(*stations.back(), upload);
    }
    ASSERT_TRUE(testsupport::eventually([&] { return inMoved().size() == 2; }, kWaitMs));
    ::kill(pid_t(agent->processId()), SIGKILL);
    ASSERT_TRUE(agent->waitForFinished(kWaitMs));

    agent = std::make_unique<QProcess>();
    start(*agent, line);
    connectStation();
    EXPECT_EQ(inMoved().size(), 2);  // not its save folder yet
    changeTo(moved);
    EXPECT_TRUE(inMoved().isEmpty()) << inMoved().join(' ').toStdString();
    ::kill(pid_t(agent->processId()), SIGKILL);
    agent->waitForFinished(kWaitMs);
}

// A named pipe where the server writes its change file would hold the window's thread in its open:
// it is refused with a record, taken away like any change file, and the program still ends.
TEST_F(RecvAgentProcess, AChangeFileThatIsNoPlainFileIsRefusedAndTheProgramStillEnds)
{
    QProcess agent;
    start(agent, QString("VTX RECV AGNT*%1*%2").arg(port).arg(save));
    connectStation();  // listening: the start is done
    const QString change = folder + "RecvDir.dll";
    const testsupport::NamedPipe pipe(change, std::chrono::milliseconds(kWaitMs));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(testsupport::eventually([&] { return !QFileInfo::exists(change); }, kWaitMs));
    EXPECT_FALSE(pipe.released()) << "the program waited on the pipe";
    const auto records = testsupport::readErrorLog(folder + "ErrLog.vtxlog");
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].subFunc, QStringLiteral("tmrCheckForChanges_Timer"));
    EXPECT_TRUE(records[0].errDescription.contains(QStringLiteral("no regular file")))
        << records[0].errDescription.toStdString();
    EXPECT_TRUE(records[0].errDescription.contains(change)) << records[0].errDescription.toStdString();

    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::catchesSignal(agent.processId()); }, kWaitMs));
    ::kill(pid_t(agent.processId()), SIGTERM);
    ASSERT_TRUE(agent.waitForFinished(kWaitMs));
    EXPECT_EQ(agent.exitCode(), 1);
}

// A log it cannot write (a folder of that name), and a change file that stays and fails at every
// tick: that the log takes no record is said once on the standard error, with the log's path
// and the reason, however many records are lost.
TEST_F(RecvAgentProcess, ALogThatTakesNoRecordIsSaidOnceOnTheStandardError)
{
    const QString log = folder + "ErrLog.vtxlog";
    ASSERT_TRUE(QDir().mkdir(log));
    QProcess agent;
    start(agent, QString("VTX RECV AGNT*%1*%2").arg(port).arg(save));
    connectStation();  // listening: the start is done
    const QString change = folder + "RecvDir.dll";
    ASSERT_TRUE(QDir().mkdir(change));
    QByteArray said;
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            said += agent.readAllStandardError();
            return said.contains('\n');
        },
        kWaitMs));
    // Later ticks: a change file that can be taken is taken at one of them.
    ASSERT_TRUE(QDir().rmdir(change));
    {
        QFile file(change);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("*b*" + m_dir.path() + "/moved*e*").toUtf8());
    }
    ASSERT_TRUE(testsupport::eventually([&] { return !QFileInfo::exists(change); }, kWaitMs));
    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::catchesSignal(agent.processId()); }, kWaitMs));
    ::kill(pid_t(agent.processId()), SIGTERM);
    ASSERT_TRUE(agent.waitForFinished(kWaitMs));
    said += agent.readAllStandardError();

    const QStringList lines = QString::fromLocal8Bit(said).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << said.toStdString();
    EXPECT_TRUE(lines[0].startsWith("RecvAgent: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(log)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QString::fromLocal8Bit(std::strerror(EISDIR)))) << lines[0].toStdString();
}

// The program's own folder under another name that no link shows (a second mount of it, in a
// mount namespace of the program's own) is still its folder: no upload replaces its files there.
TEST_F(RecvAgentProcess, ItsOwnFolderMountedElsewhereIsStillItsFolder)
{
    const QString alias = m_dir.path() + "/alias/";
    ASSERT_TRUE(QDir().mkpath(alias));
    auto inItsOwnMount = [&](const QString& command, const QStringList& arguments) {
        QStringList args{"--mount", "--propagation", "private"};
        if (::getuid() != 0)
            args.prepend("--map-root-user");
        return args + QStringList{"--", "sh", "-c", "mount --bind \"$0\" \"$1\" && " + command, folder, alias} +
               arguments;
    };
    QProcess probe;
    probe.start("unshare", inItsOwnMount("true", {}));
    if (!probe.waitForFinished(kWaitMs) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace here: " << probe.readAllStandardError().toStdString();

    QProcess agent;
    agent.setProcessEnvironment(m_env);
    agent.setProcessChannelMode(QProcess::ForwardedChannels);
    agent.start("unshare",
                inItsOwnMount("exec \"$2\" \"$3\"", {m_exe, QString("VTX RECV AGNT*%1*%2").arg(port).arg(alias)}));
    ASSERT_TRUE(agent.waitForStarted(kWaitMs));
    const QByteArray program = read(m_exe);
    for (const char* upload : {"9,RecvAgent:overwrite", "9,ErrLog.vtxlog:overwrite", "2,ok.txt:ok"}) {
        auto station = connectStation();
        send(*station, upload);
        EXPECT_TRUE(QTest::qWaitFor([&] { return station->state() == QAbstractSocket::UnconnectedState; }, kWaitMs))
            << upload;
    }
    EXPECT_TRUE(read(m_exe) == program);
    EXPECT_EQ(read(folder + "ok.txt"), "ok");  // the folder itself: the mount shows it
    const QList<testsupport::LogRecord> records = testsupport::readErrorLog(folder + "ErrLog.vtxlog");
    ASSERT_EQ(records.size(), 1);  // the second refusal of its kind from this peer waits its minute
    EXPECT_TRUE(records.at(0).errDescription.contains("a file of the program"))
        << records.at(0).errDescription.toStdString();
    ::kill(pid_t(agent.processId()), SIGKILL);
    agent.waitForFinished(kWaitMs);
}

// A lock that cannot be made (here a folder where its file would be) does not mean another copy:
// the program records why, once, and serves.
TEST_F(RecvAgentProcess, ALockThatCannotBeMadeIsRecordedAndTheStartGoesOn)
{
    const QString lockPath = m_runtime + QString("/rovu-%1-RecvAgent.lock").arg(::getuid());
    ASSERT_TRUE(QDir().mkpath(lockPath));
    QProcess agent;
    start(agent, QString("VTX RECV AGNT*%1*%2").arg(port).arg(save));
    auto station = connectStation();
    send(*station, "2,x.txt:ok");
    ASSERT_TRUE(QTest::qWaitFor([&] { return station->state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    EXPECT_EQ(read(save + "x.txt"), "ok");
    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::catchesSignal(agent.processId()); }, 15000));
    ::kill(pid_t(agent.processId()), SIGTERM);
    ASSERT_TRUE(agent.waitForFinished(kWaitMs));

    const QList<testsupport::LogRecord> records = testsupport::readErrorLog(folder + "ErrLog.vtxlog");
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0).subFunc, "Form_Load");
    EXPECT_TRUE(records.at(0).errDescription.contains(lockPath)) << records.at(0).errDescription.toStdString();
}

// The server names a save folder in bytes that are not UTF-8: RecvAgent makes no folder of
// another name and stores nothing elsewhere; its log says which name it could not keep.
TEST_F(RecvAgentProcess, ASaveFolderNamedInBytesThatAreNotUtf8IsNotReplacedByAnother)
{
    const QByteArray named = QFile::encodeName(m_dir.path()) + "/\xff\xfe\x80name";
    ASSERT_TRUE(QDir().mkpath(m_dir.path() + "/uploads"));
    const recvtest::RawFolder namedFolder(named);
    ASSERT_TRUE(namedFolder.made());
    // A launcher that can hand over any bytes: the shell, with printf making the three.
    QProcess agent;
    agent.setProcessEnvironment(m_env);
    agent.start("sh", {"-c", "exec \"$0\" \"VTX RECV AGNT*$1*$2$(printf '\\377\\376\\200')name\"", m_exe,
                       QString::number(port), m_dir.path() + "/"});
    ASSERT_TRUE(agent.waitForStarted(kWaitMs));
    auto station = connectStation();
    send(*station, "2,x.txt:ok");
    ASSERT_TRUE(QTest::qWaitFor([&] { return station->state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    EXPECT_TRUE(testsupport::eventually([&] { return testsupport::readErrorLog(folder + "ErrLog.vtxlog").size() == 2; },
                                        kWaitMs));
    ::kill(pid_t(agent.processId()), SIGKILL);
    agent.waitForFinished(kWaitMs);

    EXPECT_EQ(recvtest::rawEntries(named), QList<QByteArray>{});
    // Nothing beside it, such as a folder with a replacement character for each of its bytes.
    EXPECT_EQ(recvtest::rawEntries(QFile::encodeName(m_dir.path())),
              (QList<QByteArray>{"Rovu", "run", "uploads", "\xff\xfe\x80name"}));
    const QList<testsupport::LogRecord> records = testsupport::readErrorLog(folder + "ErrLog.vtxlog");
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(0).subFunc, "Form_Load");
    EXPECT_TRUE(records.at(0).errDescription.endsWith("/\\xff\\xfe\\x80name"))
        << records.at(0).errDescription.toStdString();
    EXPECT_TRUE(records.at(1).errDescription.contains("x.txt")) << records.at(1).errDescription.toStdString();
}

}  // namespace
