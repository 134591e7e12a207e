// The window with real stations on loopback.
#include "transfer/recvagent/frmFileReciver.h"

#include "platform/winsock/Winsock.h"
#include "support/FakeClock.h"
#include "support/LogReader.h"
#include "support/RuntimeFolderTest.h"
#include "common/ErrorLog.h"
#include "RecvTestFiles.h"
#include "support/Eventually.h"
#include "support/LoopbackStations.h"
#include "platform/win/Clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kWaitMs = 10000;

using recvagent::frmFileReciver;
using Station = std::unique_ptr<QTcpSocket>;
using recvtest::entries;
using recvtest::rawEntries;
using recvtest::readFile;
using recvtest::writeFile;

// A client that keeps as many connections open from one loopback address as it can, connecting
// again at once for each one that ends, for at most a minute; it never sends a byte.
class Hog {
public:
    Hog(int port, bool ipv6, int connections) : m_thread([=, this] { run(port, ipv6, connections); }) {}
    ~Hog()
    {
        m_stop = true;
        m_thread.join();
    }
    Hog(const Hog&) = delete;
    Hog& operator=(const Hog&) = delete;

    std::atomic<int> made{0};   // connections asked for
    std::atomic<int> ended{0};  // of them, ended by the receiver

private:
    void run(int port, bool ipv6, int connections)
    {
        sockaddr_storage to{};
        socklen_t length = 0;
        if (ipv6) {
            auto& a = reinterpret_cast<sockaddr_in6&>(to);
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(quint16(port));
            a.sin6_addr = in6addr_loopback;
            length = sizeof a;
        } else {
            auto& a = reinterpret_cast<sockaddr_in&>(to);
            a.sin_family = AF_INET;
            a.sin_port = htons(quint16(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof a;
        }
        std::vector<pollfd> fds;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!m_stop && std::chrono::steady_clock::now() < deadline) {
            while (int(fds.size()) < connections) {
                const int fd = ::socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                if (fd < 0)
                    break;
                // Under way; how it ends shows in the poll.
                (void)::connect(fd, reinterpret_cast<sockaddr*>(&to), length);
                fds.push_back(pollfd{fd, POLLIN, 0});
                ++made;
            }
            ::poll(fds.data(), nfds_t(fds.size()), 10);
            // Nothing is ever sent to it: any event is the connection's end.
            for (auto it = fds.begin(); it != fds.end();) {
                if (it->revents != 0) {
                    ::close(it->fd);
                    it = fds.erase(it);
                    ++ended;
                } else {
                    ++it;
                }
            }
        }
        for (const pollfd& p : fds)
            ::close(p.fd);
    }

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Its lock in a runtime folder of its own, its log in a folder of its own.
class RecvForm : public testsupport::RuntimeFolderTest {
protected:
    void SetUp() override
    {
        RuntimeFolderTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        common::setLogFolder(m_dir.path() + u'/');
        app = m_dir.path() + "/";
        save = app + "save/";
        services.appFolder = app;
        services.clock = &clock;
        services.exitProcess = [this] { ++exits; };
    }
    void TearDown() override
    {
        common::setLogFolder(QString());
        RuntimeFolderTest::TearDown();
    }

    QList<testsupport::LogRecord> records() const { return testsupport::readErrorLog(common::logFilePath()); }

    // A port that was free a moment ago.
    static QString freePort()
    {
        QTcpServer probe;
        EXPECT_TRUE(probe.listen(QHostAddress::Any, 0));
        return QString::number(probe.serverPort());
    }

    // A window started with the token, `port` (a free one when none is given) and the save folder.
    std::unique_ptr<frmFileReciver> start(const QString& port = QString(), const QString& folder = QString())
    {
        auto form = std::make_unique<frmFileReciver>(services);
        const QString line = "VTX RECV AGNT*" + (port.isNull() ? freePort() : port) + "*" +
                             (folder.isNull() ? save : folder);
        EXPECT_TRUE(form->Form_Load(line));
        return form;
    }

    // The `n`th of many loopback addresses a station may come from, apart from 127.0.0.1.
    static QHostAddress source(int n) { return QHostAddress(quint32(0x7F010001 + n)); }

    static Station connectTo(int port, const QHostAddress& from = QHostAddress())
    {
        auto s = std::make_unique<QTcpSocket>();
        if (!from.isNull()) {
            EXPECT_TRUE(s->bind(from, 0)) << from.toString().toStdString();
        }
        s->connectToHost(QHostAddress::LocalHost, quint16(port));
        EXPECT_TRUE(s->waitForConnected(kWaitMs));
        return s;
    }

    static void send(QTcpSocket& s, const QByteArray& bytes)
    {
        s.write(bytes);
        while (s.bytesToWrite() > 0 && s.waitForBytesWritten(kWaitMs)) {
        }
    }

    // True once the receiver has ended the connection.
    static bool endedByReceiver(QTcpSocket& s)
    {
        return QTest::qWaitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }, kWaitMs);
    }


    // One upload that the receiver ends.
    static void uploadWhole(int port, const QByteArray& bytes)
    {
        auto station = connectTo(port);
        send(*station, bytes);
        EXPECT_TRUE(endedByReceiver(*station)) << bytes.left(40).toStdString();
    }

    // Bytes a slot has taken after its header; -1 before the slot exists.
    static std::int64_t received(const frmFileReciver& form, int slot)
    {
        return form.slotCount() >= slot ? form.transfers.at(size_t(slot)).Received : -1;
    }

    static QByteArray randomBytes(qsizetype n)
    {
        QByteArray bytes(n, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(QRandomGenerator::global()->bounded(256));
        return bytes;
    }

    // With "same.txt" half received on `first`: a second upload of the name stores nothing, and the
    // first ends whole.
    void expectTheSecondUploadStoresNothing(frmFileReciver& form, QTcpSocket& first)
    {
        uploadWhole(form.listeningPort(), "6,same.txt:second");
        send(first, "-part");
        EXPECT_TRUE(endedByReceiver(first));
        EXPECT_EQ(readFile(save + "same.txt"), "first-part");
        EXPECT_EQ(entries(save), QStringList{"same.txt"});
        ASSERT_EQ(records().size(), 1);
        EXPECT_TRUE(records().at(0).errDescription.contains("same.txt"));
    }

    static QByteArray wire(const QByteArray& name, const QByteArray& content)
    {
        return QByteArray::number(content.size()) + "," + name + ":" + content;
    }

    QString app;
    QString save;
    testsupport::FakeClock clock;
    QTemporaryDir m_dir;
    recvagent::frmFileReciverServices services;
    int exits = 0;
};

TEST_F(RecvForm, EndsSilentlyOnABadLaunchLineOrASecondCopy)
{
    for (const char* line : {"", "   ", "VTX RECV AGNT*5000", "VTX-RECV-AGNT*0*/tmp", "vtx recv agnt*0*/tmp"}) {
        frmFileReciver form(services);
        EXPECT_FALSE(form.Form_Load(QString::fromLatin1(line))) << line;
    }
    auto first = start();
    frmFileReciver second(services);
    EXPECT_FALSE(second.Form_Load("VTX RECV AGNT*0*" + save));
    EXPECT_GT(first->listeningPort(), 0);
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(RecvForm, StartsWithItsDefaultsAndIgnoresAnOldChangeFile)
{
    writeFile(app + "RecvDir.dll", "*b*/elsewhere*e*");
    frmFileReciver form(services);
    const QString port = freePort();
    ASSERT_TRUE(form.Form_Load("  VTX RECV AGNT  * " + port + " *  "));
    EXPECT_EQ(form.saveFolder, app + "RecvFiles/");
    EXPECT_FALSE(QFile::exists(app + "RecvDir.dll"));
    form.tmrCheckForChanges_Timer();
    EXPECT_EQ(form.saveFolder, app + "RecvFiles/");
    EXPECT_EQ(QString::number(form.listeningPort()), port);

    uploadWhole(form.listeningPort(), "2,x:ok");
    EXPECT_EQ(readFile(app + "RecvFiles/x"), "ok");
    EXPECT_TRUE(records().isEmpty());
}

// A port field that gives no port from 1 to 65535 (no number reads as 0, which would be a port
// the system picks and no station knows) is recorded once, however often listening is tried,
// and nothing listens; the program serves on when closed from outside.
TEST_F(RecvForm, APortThatIsNoPortIsRecordedOnce)
{
    struct Case {
        const char* field;
        const char* number;
    };
    for (const Case& c : {Case{"abc", "0"}, Case{"0", "0"}, Case{"99999", "99999"}, Case{"-1", "-1"},
                          Case{"65536", "65536"}, Case{"0.4", "0"}}) {
        SCOPED_TRACE(c.field);
        QFile::remove(common::logFilePath());
        auto form = start(QString::fromLatin1(c.field));
        form->tmrListen_Timer();
        form->tmrListen_Timer();
        EXPECT_EQ(form->listeningPort(), 0);
        EXPECT_EQ(form->socketState(0), platform::Winsock::Closed);
        const QList<testsupport::LogRecord> written = records();
        ASSERT_EQ(written.size(), 1);
        EXPECT_EQ(written.at(0).subFunc, "Form_Load");
        EXPECT_TRUE(written.at(0).errDescription.startsWith(
            QStringLiteral("Invalid local port %1, from the launch line's \"%2\"")
                .arg(QLatin1String(c.number), QLatin1String(c.field))))
            << written.at(0).errDescription.toStdString();
    }
    // The edges of the range are ports.
    for (const char* field : {"1", "65535"}) {
        SCOPED_TRACE(field);
        QFile::remove(common::logFilePath());
        auto form = start(QString::fromLatin1(field));
        if (form->listeningPort() == 0)  // taken by another program, or not ours to take
            EXPECT_NE(records().value(0).errNum, "40020");
        else
            EXPECT_EQ(QString::number(form->listeningPort()), QLatin1String(field));
    }
}

TEST_F(RecvForm, StoresConcurrentUploadsByteForByte)
{
    auto form = start();
    writeFile(save + "e.bin", randomBytes(300000));  // longer than its replacement
    struct Upload {
        QByteArray name;
        QString stored;
        QByteArray content;
    };
    std::vector<Upload> uploads = {
        {"sub/dir/a.bin", "a.bin", randomBytes(700000)}, {"..\\..\\b.bin", "b.bin", randomBytes(1)},
        {"/abs/c.bin", "c.bin", randomBytes(65536)},     {"d,with,commas.bin", "d,with,commas.bin", "a:\r\n:b"},
        {"e.bin", "e.bin", randomBytes(1000)},           {"f.bin", "f.bin", randomBytes(qsizetype{2} * 1024 * 1024)},
    };
    std::vector<Station> stations;
    for (size_t i = 0; i < uploads.size(); ++i)
        stations.push_back(connectTo(form->listeningPort()));
    // Interleaved, in pieces of different sizes; the header travels with the first bytes.
    std::vector<QByteArray> left;
    left.reserve(uploads.size());
    for (const Upload& u : uploads)
        left.push_back(wire(u.name, u.content));
    for (qsizetype piece = 1; std::any_of(left.begin(), left.end(), [](auto& l) { return !l.isEmpty(); }); piece *= 3) {
        for (size_t i = 0; i < left.size(); ++i) {
            stations[i]->write(left[i].left(piece));
            left[i].remove(0, std::min(piece, left[i].size()));
        }
        QTest::qWait(5);
    }
    for (size_t i = 0; i < uploads.size(); ++i) {
        EXPECT_TRUE(endedByReceiver(*stations[i])) << i;
        EXPECT_EQ(readFile(save + uploads[i].stored), uploads[i].content) << uploads[i].name.toStdString();
    }
    EXPECT_EQ(entries(save), (QStringList{"a.bin", "b.bin", "c.bin", "d,with,commas.bin", "e.bin", "f.bin"}));
    EXPECT_EQ(form->slotCount(), int(uploads.size()));
    EXPECT_TRUE(records().isEmpty());

    // Every slot is free again: the next station takes slot 1.
    auto next = connectTo(form->listeningPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->socketState(1) == platform::Winsock::Connected; }, kWaitMs));
    EXPECT_EQ(form->transfers.at(1).SavePath, save);
    EXPECT_EQ(form->slotCount(), int(uploads.size()));
}

TEST_F(RecvForm, GathersAHeaderSplitOverSegments)
{
    auto form = start();
    auto station = connectTo(form->listeningPort());
    for (const QByteArray piece : {"1", "2,na", "me.t", "xt", ":hello", " world!"}) {
        send(*station, piece);
        QTest::qWait(30);
    }
    EXPECT_TRUE(endedByReceiver(*station));
    EXPECT_EQ(readFile(save + "name.txt"), "hello world!");
}

TEST_F(RecvForm, AnUnfinishedUploadLeavesNothingAndTheEarlierFileIntact)
{
    auto form = start();
    writeFile(save + "keep.txt", "the earlier upload");
    for (const bool error : {false, true}) {
        auto station = connectTo(form->listeningPort());
        send(*station, "100,keep.txt:partial");
        ASSERT_TRUE(QTest::qWaitFor([&] { return received(*form, 1) == 7; }, kWaitMs));
        EXPECT_EQ(entries(save).size(), 2);
        if (error)
            form->SckReceiveFile_Error(1, 10053, "Connection aborted");  // a socket error ends it the same way
        else
            station->disconnectFromHost();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->socketState(1) == platform::Winsock::Closed; }, kWaitMs));
        EXPECT_EQ(entries(save), QStringList{"keep.txt"});
        EXPECT_EQ(readFile(save + "keep.txt"), "the earlier upload");
    }
    EXPECT_EQ(form->slotCount(), 1);  // the slot was reused
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(RecvForm, TheSecondUploadOfANameStoresNothing)
{
    auto form = start();
    auto first = connectTo(form->listeningPort());
    send(*first, "10,same.txt:first");
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(*form, 1) == 5; }, kWaitMs));
    expectTheSecondUploadStoresNothing(*form, *first);
}

TEST_F(RecvForm, ChecksTheAnnouncedSize)
{
    services.logQuietMs = 0;  // every refusal is written, however close they come
    auto form = start();
    struct Case {
        QByteArray wire;
        bool stored;
    };
    const Case cases[] = {{"0,zero:ignored", true},
                          {"-5,negative:abcde", false},
                          {"2147483648,huge:abc", false},
                          {"abc,nan:abc", false},
                          {"4,cut:abcdefgh", true}};
    int logged = 0;
    for (const Case& c : cases) {
        auto station = connectTo(form->listeningPort());
        send(*station, c.wire);
        EXPECT_TRUE(endedByReceiver(*station)) << c.wire.toStdString();
        logged += c.stored ? 0 : 1;
        EXPECT_EQ(records().size(), logged) << c.wire.toStdString();
    }
    EXPECT_EQ(entries(save), (QStringList{"cut", "zero"}));
    EXPECT_EQ(readFile(save + "zero"), "");
    EXPECT_EQ(readFile(save + "cut"), "abcd");
}

TEST_F(RecvForm, RefusesPeersOutsideTheAllowedNetworks)
{
    services.peerAddress = [](std::intptr_t) { return QStringLiteral("203.0.113.9"); };
    auto form = start();
    uploadWhole(form->listeningPort(), "2,x:ab");
    EXPECT_EQ(form->slotCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(save));
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().at(0).subFunc, "SckReceiveFile_ConnectionRequest");
    EXPECT_TRUE(records().at(0).errDescription.contains("203.0.113.9"));
}

TEST_F(RecvForm, ListensAgainOnceThePortIsFree)
{
    auto blocker = std::make_unique<QTcpServer>();
    ASSERT_TRUE(blocker->listen(QHostAddress::Any, 0));
    const QString port = QString::number(blocker->serverPort());
    auto form = start(port);
    EXPECT_EQ(form->listeningPort(), 0);
    form->tmrListen_Timer();
    EXPECT_EQ(form->listeningPort(), 0);
    ASSERT_EQ(records().size(), 1);  // once, not once per retry
    EXPECT_EQ(records().at(0).subFunc, "Form_Load");
    EXPECT_EQ(records().at(0).errNum, "10048");

    blocker.reset();
    form->tmrListen_Timer();
    EXPECT_EQ(QString::number(form->listeningPort()), port);
    uploadWhole(form->listeningPort(), "2,x:ok");
    EXPECT_EQ(readFile(save + "x"), "ok");
}

TEST_F(RecvForm, AListenerErrorStopsNewConnectionsUntilItListensAgain)
{
    auto form = start();
    const int port = form->listeningPort();
    auto running = connectTo(port);
    send(*running, "6,run.txt:abc");
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(*form, 1) == 3; }, kWaitMs));

    form->SckReceiveFile_Error(0, 10053, "Software caused connection abort");
    EXPECT_EQ(form->listeningPort(), 0);
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, quint16(port));
    EXPECT_FALSE(late.waitForConnected(2000));
    send(*running, "def");  // the upload under way completes
    EXPECT_TRUE(endedByReceiver(*running));
    EXPECT_EQ(readFile(save + "run.txt"), "abcdef");
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().at(0).subFunc, "SckReceiveFile_Error");

    form->tmrListen_Timer();
    ASSERT_GT(form->listeningPort(), 0);
    uploadWhole(form->listeningPort(), "1,y:z");
    EXPECT_EQ(readFile(save + "y"), "z");
}

TEST_F(RecvForm, EndsConnectionsThatFallSilent)
{
    auto form = start();
    auto silent = connectTo(form->listeningPort());
    auto stalled = connectTo(form->listeningPort());
    send(*stalled, "9,stalled:abc");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->slotCount() == 2 && received(*form, 2) == 3; }, kWaitMs));

    clock.advanceMs(29000);
    form->tmrIdle_Timer();
    EXPECT_EQ(silent->state(), QAbstractSocket::ConnectedState);
    clock.advanceMs(1000);
    form->tmrIdle_Timer();
    EXPECT_TRUE(endedByReceiver(*silent));
    EXPECT_EQ(stalled->state(), QAbstractSocket::ConnectedState);  // its header came: it has longer

    clock.advanceMs(90000);
    form->tmrIdle_Timer();
    EXPECT_TRUE(endedByReceiver(*stalled));
    EXPECT_TRUE(entries(save).isEmpty());
    ASSERT_EQ(records().size(), 2);
    EXPECT_TRUE(records().at(1).errDescription.contains("stalled"));
}

TEST_F(RecvForm, AtTheSlotCapFurtherConnectionsWaitTheirTurn)
{
    auto form = start();
    std::vector<Station> stations;
    stations.reserve(256);
    for (int i = 0; i < 256; ++i)
        stations.push_back(connectTo(form->listeningPort(), source(i)));
    ASSERT_TRUE(testsupport::eventually([&] { return form->slotCount() == 256; }, kWaitMs));
    // The next one is not taken, nor refused: it waits in the backlog with its upload.
    auto late = connectTo(form->listeningPort(), source(256));
    send(*late, "1,late:!");
    QTest::qWait(300);
    EXPECT_EQ(late->state(), QAbstractSocket::ConnectedState);
    EXPECT_FALSE(QFileInfo::exists(save + "late"));
    ASSERT_EQ(records().size(), 1);
    EXPECT_TRUE(records().at(0).errDescription.contains("256"));

    // A slot that ends makes room for it.
    stations[0]->disconnectFromHost();
    EXPECT_TRUE(endedByReceiver(*late));
    EXPECT_EQ(readFile(save + "late"), "!");
    EXPECT_EQ(form->slotCount(), 256);
}

// A save folder whose name is not UTF-8, from the launch line, or one the change file names with
// a NUL in it, is no save folder: it is recorded, and no folder of another name is made or used.
// Until a change file names one that can be kept, every upload is refused with a record naming it.
TEST_F(RecvForm, AFolderNameThatCannotBeKeptIsRefusedAndNoOtherIsUsed)
{
    const QByteArray named = QFile::encodeName(app) + "\xff\xfe\x80name";
    const recvtest::RawFolder folder(named);
    ASSERT_TRUE(folder.made());
    frmFileReciver form(services);
    ASSERT_TRUE(form.Form_Load("VTX RECV AGNT*" + freePort().toLatin1() + "*" + named));
    EXPECT_TRUE(form.saveFolder.isEmpty());
    uploadWhole(form.listeningPort(), "2,x.txt:ok");
    writeFile(app + "RecvDir.dll", "*b*" + QFile::encodeName(app) + QByteArray("a\0b", 3) + "*e*");
    form.tmrCheckForChanges_Timer();
    EXPECT_FALSE(QFile::exists(app + "RecvDir.dll"));
    EXPECT_TRUE(form.saveFolder.isEmpty());  // as it was
    uploadWhole(form.listeningPort(), "2,y.txt:ok");

    EXPECT_EQ(rawEntries(named), QList<QByteArray>{});
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/x.txt"));  // no save folder is not the one it runs in
    EXPECT_EQ(rawEntries(QFile::encodeName(app)), (QList<QByteArray>{"ErrLog.vtxlog", "\xff\xfe\x80name"}));
    const QList<testsupport::LogRecord> written = records();
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written.at(0).subFunc, "Form_Load");
    EXPECT_TRUE(written.at(0).errDescription.endsWith(app + "\\xff\\xfe\\x80name"))
        << written.at(0).errDescription.toStdString();
    EXPECT_EQ(written.at(1).subFunc, "SckReceiveFile_DataArrival");
    EXPECT_TRUE(written.at(1).errDescription.contains("x.txt")) << written.at(1).errDescription.toStdString();
    EXPECT_EQ(written.at(2).subFunc, "tmrCheckForChanges_Timer");
    EXPECT_TRUE(written.at(2).errDescription.endsWith(app + "a\\x00b/")) << written.at(2).errDescription.toStdString();

    // A folder that can be kept is the save folder from then on.
    writeFile(app + "RecvDir.dll", "*b*" + QFile::encodeName(save) + "*e*");
    form.tmrCheckForChanges_Timer();
    EXPECT_EQ(form.saveFolder, save);
    uploadWhole(form.listeningPort(), "2,z.txt:ok");
    EXPECT_EQ(readFile(save + "z.txt"), "ok");
}

// Every slot held: 16 addresses with 16 connections each, none of them with its whole header.
class EverySlotHeld : public RecvForm {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RecvForm::SetUp());
        form = start();
        port = form->listeningPort();
        ASSERT_GT(port, 0);
        for (int address = 0; address < 16; ++address) {
            for (int i = 0; i < 16; ++i) {
                const int fd = testsupport::connectFrom(source(address), port);
                ASSERT_GE(fd, 0);
                holders.push_back(fd);
                ASSERT_TRUE(testsupport::writeAll(fd, "100000,held", 11));
            }
        }
        ASSERT_TRUE(testsupport::eventually(
            [&] {
                return form->slotCount() == 256 && std::all_of(form->transfers.begin() + 1, form->transfers.end(),
                                                               [](const auto& t) { return t.headerBytes.size() == 11; });
            },
            kWaitMs));
    }
    void TearDown() override
    {
        freeTheSlots();
        RecvForm::TearDown();
    }
    void freeTheSlots()
    {
        for (const int fd : holders)
            ::close(fd);
        holders.clear();
    }

    std::unique_ptr<frmFileReciver> form;
    int port = 0;
    std::vector<int> holders;
};

// Stations from further addresses that send their whole upload and close before any slot is
// free, and one with more than the systems buffer, which can only finish sending once it is
// served: each waits in the system's backlog, and each is stored whole once the slots free.
TEST_F(EverySlotHeld, UploadsThatArriveMeanwhileAreStoredOnceSlotsFree)
{
    struct Upload {
        QString name;
        QByteArray content;
        std::unique_ptr<testsupport::SendingStation> station;
    };
    std::vector<Upload> uploads;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("late%1.bin").arg(i);
        const QByteArray content = randomBytes(i == 3 ? qsizetype{5} * 1024 * 1024 : qsizetype{100} * 1024);
        auto station =
            std::make_unique<testsupport::SendingStation>(source(100 + i), port, wire(name.toLatin1(), content));
        ASSERT_TRUE(station->connected());
        uploads.push_back(Upload{name, content, std::move(station)});
    }
    auto shortOnesGone = [&] {
        return std::all_of(uploads.begin(), uploads.end(),
                           [](const Upload& u) { return u.content.size() > 200 * 1024 || u.station->delivered(); });
    };
    EXPECT_TRUE(testsupport::eventually(
        [&] { return shortOnesGone() && testsupport::listenBacklog(port) == int(uploads.size()); }, kWaitMs))
        << testsupport::listenBacklog(port);
    ASSERT_TRUE(shortOnesGone());
    for (int turn = 0; turn < 5; ++turn)  // the turns in which a connection taken meanwhile would read
        QCoreApplication::processEvents();
    EXPECT_TRUE(entries(save).isEmpty());

    freeTheSlots();
    const bool stored = testsupport::eventually(
        [&] {
            return std::all_of(uploads.begin(), uploads.end(), [&](const Upload& u) {
                return u.station->closed() && QFileInfo(save + u.name).size() == u.content.size();
            });
        },
        30000);
    EXPECT_TRUE(stored) << entries(save).join(u' ').toStdString();
    for (const Upload& u : uploads) {
        SCOPED_TRACE(u.name.toStdString());
        EXPECT_EQ(QCryptographicHash::hash(readFile(save + u.name), QCryptographicHash::Sha256).toHex().toStdString(),
                  QCryptographicHash::hash(u.content, QCryptographicHash::Sha256).toHex().toStdString());
    }
    EXPECT_TRUE(testsupport::eventually([&] { return entries(save).size() == qsizetype(uploads.size()); }, kWaitMs))
        << entries(save).join(u' ').toStdString();
    ASSERT_EQ(records().size(), 1);  // that every slot was busy, and nothing more
    EXPECT_TRUE(records().at(0).errDescription.contains("256"));
}

// A station that sends its whole upload and then resets its connection while it waits: the system
// no longer knows its address when it is taken, and the record says so rather than name a network.
TEST_F(EverySlotHeld, AStationThatResetWhileItWaitedIsRecordedAsOfNoKnownAddress)
{
    const int fd = testsupport::connectFrom(source(100), port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(testsupport::writeAll(fd, "2,reset.txt:ok", 14));
    const linger reset{1, 0};
    ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::listenBacklog(port) == 1; }, kWaitMs));
    ::close(fd);
    freeTheSlots();
    ASSERT_TRUE(testsupport::eventually([&] { return records().size() == 2; }, kWaitMs));
    EXPECT_EQ(records().at(1).subFunc, "SckReceiveFile_ConnectionRequest");
    EXPECT_TRUE(records().at(1).errDescription.contains("no longer knew its address"))
        << records().at(1).errDescription.toStdString();
    EXPECT_FALSE(QFileInfo::exists(save + "reset.txt"));
}

// A station from a 17th address that streams after its header gets no further than what the
// two systems buffer while every slot is held; once a slot frees, every byte it sent is taken.
TEST_F(EverySlotHeld, AStationStreamingMeanwhileIsHeldToTheSystemsBuffers)
{
    constexpr std::int64_t kAnnounced = std::int64_t{256} * 1024 * 1024;
    testsupport::StreamingStation streaming(source(16), port,
                                            QByteArray::number(kAnnounced) + ",stream.bin:", kAnnounced, 1000);
    ASSERT_TRUE(streaming.connected());
    ASSERT_TRUE(testsupport::eventually([&] { return streaming.done(); }, 120000));
    EXPECT_LT(streaming.sent(), std::int64_t{16} * 1024 * 1024);

    freeTheSlots();
    EXPECT_TRUE(testsupport::eventually(
        [&] {
            return std::any_of(form->transfers.begin(), form->transfers.end(), [&](const auto& t) {
                return t.FileName == "stream.bin" && t.Received == streaming.sent();
            });
        },
        kWaitMs));
}

TEST_F(RecvForm, TheChangeFileMovesTheSaveFolder)
{
    struct Case {
        QByteArray content;
        const char* folder;  // "" keeps the old one
    };
    const Case cases[] = {
        {"*b*/srv/new*e*", "/srv/new/"},
        {"*b*/srv/new/*e*", "/srv/new/"},
        {"server text *b*/srv/a*e* then *b*/srv/b*e*", "/srv/a/"},
        {"*B*/srv/upper*E*", ""},
        {"*b* /srv/spaced *e*", " /srv/spaced /"},
        {"*b*    *e*", ""},
        {"", ""},
        {"*b*", ""},
        {"*b**e*", ""},
        {"x", ""},
    };
    auto form = start();
    for (const Case& c : cases) {
        const QString before = form->saveFolder;
        writeFile(app + "RecvDir.dll", c.content);
        for (int tick = 0; tick < 10 && QFile::exists(app + "RecvDir.dll"); ++tick)
            form->tmrCheckForChanges_Timer();
        EXPECT_FALSE(QFile::exists(app + "RecvDir.dll")) << c.content.toStdString();
        EXPECT_EQ(form->saveFolder, *c.folder ? QString::fromLatin1(c.folder) : before) << c.content.toStdString();
    }
    // The file is text in the system's code page.
    writeFile(app + "RecvDir.dll", "*b*/srv/\xe3\xcf\xd1\xd3\xe5*e*");
    form->tmrCheckForChanges_Timer();
    EXPECT_EQ(form->saveFolder, QString::fromUtf8("/srv/مدرسه/"));
}

TEST_F(RecvForm, AChangeFileStillBeingWrittenIsWaitedFor)
{
    auto form = start();
    writeFile(app + "RecvDir.dll", "*b*/srv/half");
    for (int tick = 0; tick < 3; ++tick)
        form->tmrCheckForChanges_Timer();
    EXPECT_TRUE(QFile::exists(app + "RecvDir.dll"));
    writeFile(app + "RecvDir.dll", "*b*/srv/whole*e*");
    form->tmrCheckForChanges_Timer();
    EXPECT_EQ(form->saveFolder, "/srv/whole/");
    EXPECT_FALSE(QFile::exists(app + "RecvDir.dll"));
    EXPECT_TRUE(records().isEmpty());

    // One that is never finished is given up after a few ticks.
    writeFile(app + "RecvDir.dll", "*b*/srv/never");
    int ticks = 0;
    while (QFile::exists(app + "RecvDir.dll") && ticks < 20) {
        form->tmrCheckForChanges_Timer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 6);
    EXPECT_EQ(form->saveFolder, "/srv/whole/");
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().at(0).subFunc, "tmrCheckForChanges_Timer");
}

// A change file that can be neither read nor deleted (a folder of that name) stays, and is met
// at every tick: each of its faults is recorded once while it stands, and again once it came back.
TEST_F(RecvForm, AChangeFileThatStaysIsRecordedOnceWhileItStands)
{
    auto form = start();
    const QString change = app + "RecvDir.dll";
    ASSERT_TRUE(QDir().mkdir(change));
    for (int tick = 0; tick < 10; ++tick)
        form->tmrCheckForChanges_Timer();
    const auto standing = records();
    ASSERT_EQ(standing.size(), 2);
    EXPECT_TRUE(standing.at(0).errDescription.contains("no regular file"))
        << standing.at(0).errDescription.toStdString();
    EXPECT_EQ(standing.at(1).errDescription, "Cannot delete " + change);
    for (const auto& r : standing)
        EXPECT_EQ(r.subFunc, "tmrCheckForChanges_Timer");

    // Gone for a tick, then back: the same faults are new again.
    ASSERT_TRUE(QDir().rmdir(change));
    form->tmrCheckForChanges_Timer();
    ASSERT_TRUE(QDir().mkdir(change));
    for (int tick = 0; tick < 10; ++tick)
        form->tmrCheckForChanges_Timer();
    const auto again = records();
    ASSERT_EQ(again.size(), 4);
    EXPECT_EQ(again.at(2).errDescription, standing.at(0).errDescription);
    EXPECT_EQ(again.at(3).errDescription, standing.at(1).errDescription);
    EXPECT_EQ(form->saveFolder, save);
}

TEST_F(RecvForm, AnUploadKeepsTheFolderItWasAcceptedWith)
{
    auto form = start();
    const QString moved = app + "moved/";
    auto before = connectTo(form->listeningPort());
    send(*before, "6,old.txt:abc");
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(*form, 1) == 3; }, kWaitMs));
    writeFile(app + "RecvDir.dll", ("*b*" + moved + "*e*").toUtf8());
    form->tmrCheckForChanges_Timer();
    auto after = connectTo(form->listeningPort());
    send(*after, "3,new.txt:xyz");
    send(*before, "def");
    EXPECT_TRUE(endedByReceiver(*before));
    EXPECT_TRUE(endedByReceiver(*after));
    EXPECT_EQ(readFile(save + "old.txt"), "abcdef");
    EXPECT_EQ(readFile(moved + "new.txt"), "xyz");
}

// What a killed run left of its uploads goes from every folder as it becomes the save folder,
// and only that: a look-alike stays, and so does the file of an upload still running there,
// whatever spelling of the folder the change file gives.
TEST_F(RecvForm, EveryFolderThatBecomesTheSaveFolderLosesItsLeftovers)
{
    auto form = start();
    const QString other = app + "other/";
    writeFile(other + ".RecvAgent-abc123.part", "left by a killed run");
    writeFile(other + ".RecvAgent-notes.txt", "not an upload's");
    auto running = connectTo(form->listeningPort());
    send(*running, "10,run.txt:abc");
    ASSERT_TRUE(testsupport::eventually([&] { return received(*form, 1) == 3; }, kWaitMs));
    writeFile(save + ".RecvAgent-zz9.part", "left by a killed run too");
    ASSERT_EQ(entries(save).size(), 2);
    ASSERT_TRUE(QFile::link(save, app + "link"));

    auto changeTo = [&](const QString& folder) {
        writeFile(app + "RecvDir.dll", ("*b*" + folder + "*e*").toUtf8());
        form->tmrCheckForChanges_Timer();
        ASSERT_EQ(form->saveFolder, folder + "/");
    };
    changeTo(app + "other");
    EXPECT_EQ(entries(other), QStringList{".RecvAgent-notes.txt"});
    changeTo(app + "link");
    ASSERT_EQ(entries(save).size(), 1);  // the running upload's
    EXPECT_TRUE(entries(save).at(0).startsWith(".RecvAgent-")) << entries(save).join(' ').toStdString();

    send(*running, "defghij");
    EXPECT_TRUE(endedByReceiver(*running));
    EXPECT_EQ(readFile(save + "run.txt"), "abcdefghij");
    EXPECT_EQ(entries(save), QStringList{"run.txt"});
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(RecvForm, ClosingKeepsCompleteFilesAndDropsTheRest)
{
    auto form = start();
    auto done = connectTo(form->listeningPort());
    send(*done, "4,done:full");
    EXPECT_TRUE(endedByReceiver(*done));
    auto running = connectTo(form->listeningPort());
    send(*running, "10,running:half");
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(*form, 1) == 4; }, kWaitMs));

    form->close();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(endedByReceiver(*running));
    EXPECT_EQ(entries(save), QStringList{"done"});
    EXPECT_EQ(readFile(save + "done"), "full");
}

// One client, connection after connection, each with a short upload and its close, as fast as
// it can: every upload is stored, none is refused for want of a slot.
TEST_F(RecvForm, ABurstOfShortUploadsIsStoredWhole)
{
    auto form = start();
    const int port = form->listeningPort();
    std::atomic<int> sent{0};
    std::thread client([&] {
        for (int i = 0; i < 1000; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(quint16(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(fd);
                return;
            }
            const QByteArray upload = "5,f" + QByteArray::number(i) + ":abcde";
            if (::write(fd, upload.constData(), size_t(upload.size())) == upload.size())
                ++sent;
            ::close(fd);
        }
    });
    const bool allStored = testsupport::eventually([&] { return entries(save).size() == 1000; }, 120000);
    client.join();
    EXPECT_EQ(sent, 1000);
    EXPECT_TRUE(allStored) << entries(save).size();
    EXPECT_EQ(readFile(save + "f999"), "abcde");
    EXPECT_EQ(readFile(save + "f0"), "abcde");
    EXPECT_TRUE(records().isEmpty());
}

// More stations at once than there are slots, each from its own address with a megabyte: every
// one is stored.
TEST_F(RecvForm, MoreConcurrentUploadsThanSlotsAreAllStored)
{
    auto form = start();
    constexpr int kStations = 400;
    constexpr qsizetype kSize = qsizetype{1024} * 1024;
    constexpr qsizetype kPiece = qsizetype{64} * 1024;
    const QByteArray content = randomBytes(kSize);
    struct Upload {
        Station socket;
        QByteArray head;
        qsizetype sent = 0;
    };
    std::vector<Upload> uploads(kStations);
    // Each socket is topped up as it drains, so the test holds little beside the one content.
    auto topUp = [&](Upload& u) {
        while (u.sent < kSize && u.socket->bytesToWrite() < kPiece) {
            const qsizetype n = std::min(kPiece, kSize - u.sent);
            if (!u.head.isEmpty()) {
                u.socket->write(u.head);
                u.head.clear();
            }
            u.socket->write(content.constData() + u.sent, n);
            u.sent += n;
        }
    };
    for (int i = 0; i < kStations; ++i) {
        Upload& u = uploads[size_t(i)];
        u.socket = std::make_unique<QTcpSocket>();
        EXPECT_TRUE(u.socket->bind(source(i), 0));
        u.head = QByteArray::number(kSize) + ",s" + QByteArray::number(i) + ":";
        QObject::connect(u.socket.get(), &QTcpSocket::bytesWritten, [&u, &topUp] { topUp(u); });
        u.socket->connectToHost(QHostAddress::LocalHost, quint16(form->listeningPort()));
    }
    // All at once: every station is connected before any of them sends.
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            return std::all_of(uploads.begin(), uploads.end(),
                               [](const Upload& u) { return u.socket->state() == QAbstractSocket::ConnectedState; });
        },
        kWaitMs));
    for (Upload& u : uploads)
        topUp(u);
    const bool allEnded = testsupport::eventually(
        [&] {
            return std::all_of(uploads.begin(), uploads.end(), [&](const Upload& u) {
                return u.sent == kSize && u.socket->state() == QAbstractSocket::UnconnectedState;
            });
        },
        120000);
    EXPECT_TRUE(allEnded);
    EXPECT_EQ(entries(save).size(), kStations);
    for (int i = 0; i < kStations; i += 57)
        EXPECT_TRUE(readFile(save + "s" + QString::number(i)) == content) << i;
    EXPECT_EQ(form->slotCount(), 256);
    ASSERT_EQ(records().size(), 1);  // once, when the slots were first all busy
    EXPECT_TRUE(records().at(0).errDescription.contains("256"));
}

// Connections that trickle a byte now and then cannot keep the slots: the header must be whole
// 30 s after the connection, and an upload must bring 16 KiB in each 120 s.
TEST_F(RecvForm, SlowConnectionsCannotHoldTheSlotsFromARealUpload)
{
    auto form = start();
    std::vector<Station> slow;
    // What each has sent: its header, if any, then a byte now and then.
    std::vector<qsizetype> sent;
    std::vector<qsizetype> headerSize;
    for (int i = 0; i < 256; ++i) {
        slow.push_back(std::make_unique<QTcpSocket>());
        EXPECT_TRUE(slow.back()->bind(source(i), 0));
        slow.back()->connectToHost(QHostAddress::LocalHost, quint16(form->listeningPort()));
        const QByteArray header = i % 2 ? "100000,slow" + QByteArray::number(i) + ":" : QByteArray();
        slow.back()->write(header);
        sent.push_back(header.size());
        headerSize.push_back(header.size());
    }
    ASSERT_TRUE(testsupport::eventually([&] { return form->slotCount() == 256; }, kWaitMs));
    auto connected = [&] {
        return std::count_if(slow.begin(), slow.end(),
                             [](const Station& s) { return s->state() == QAbstractSocket::ConnectedState; });
    };

    const QByteArray content = randomBytes(qsizetype{1} * 1024 * 1024);
    auto real = connectTo(form->listeningPort(), source(256));
    real->write(wire("real.bin", content));
    // What the form has taken of a station's bytes: the header's gathered bytes until it is read,
    // then the header and the upload's bytes.
    auto taken = [&](std::size_t i) -> std::optional<qsizetype> {
        const QString peer = source(int(i)).toString();
        for (std::size_t slot = 1; slot < form->transfers.size(); ++slot) {
            const auto& t = form->transfers[slot];
            if (t.peer == peer && form->socketState(int(slot)) != platform::Winsock::Closed)
                return t.headerRead ? headerSize[i] + qsizetype(t.Received) : t.headerBytes.size();
        }
        return std::nullopt;  // the form has ended it
    };
    auto allTaken = [&] {
        for (std::size_t i = 0; i < slow.size(); ++i) {
            const auto had = taken(i);
            if (had && *had < sent[i])
                return false;
        }
        return true;
    };
    // A byte from each every 20 s: never silent for long, never getting anywhere.
    for (int round = 0; round < 7; ++round) {
        for (std::size_t i = 0; i < slow.size(); ++i) {
            if (slow[i]->state() == QAbstractSocket::ConnectedState) {
                slow[i]->write("1");
                ++sent[i];
            }
        }
        ASSERT_TRUE(testsupport::eventually(allTaken, kWaitMs)) << "round " << round;
        clock.advanceMs(20000);
        form->tmrIdle_Timer();
        if (round == 0) {
            EXPECT_EQ(connected(), 256);
            EXPECT_FALSE(QFileInfo::exists(save + "real.bin"));  // it waits for a slot
        }
    }
    EXPECT_TRUE(endedByReceiver(*real));
    EXPECT_TRUE(readFile(save + "real.bin") == content);
    EXPECT_TRUE(testsupport::eventually([&] { return connected() == 0; }, kWaitMs)) << connected();
    EXPECT_EQ(entries(save).join(u' ').toStdString(), "real.bin");
}

// Two addresses (IPv4 and, where the machine has it, IPv6 loopback) each connecting as often as
// they can, keeping every connection and making again each one that ends, hold a few slots each;
// a real upload from another address is stored at once.
TEST_F(RecvForm, OneAddressCannotKeepTheOthersOut)
{
    auto form = start();
    constexpr int kConnections = 1100;  // beyond the slots and the listen backlog together
    std::vector<QHostAddress> hogAddresses{QHostAddress(QHostAddress::LocalHost)};
    if (QTcpServer probe; probe.listen(QHostAddress::LocalHostIPv6, 0))
        hogAddresses.emplace_back(QHostAddress::LocalHostIPv6);
    std::vector<std::unique_ptr<Hog>> hogs;
    hogs.reserve(hogAddresses.size());
    for (const QHostAddress& a : hogAddresses)
        hogs.push_back(
            std::make_unique<Hog>(form->listeningPort(), a.protocol() == QAbstractSocket::IPv6Protocol, kConnections));
    auto heldBy = [&](const QHostAddress& peer) {
        int held = 0;
        for (int i = 1; i <= form->slotCount(); ++i) {
            if (form->socketState(i) != platform::Winsock::Closed &&
                QHostAddress(form->transfers.at(size_t(i)).peer).isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
                ++held;
        }
        return held;
    };
    // Every one has asked for all its connections and met a refusal, or they took every slot.
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            const bool asked = std::all_of(hogs.begin(), hogs.end(), [](auto& h) { return h->made >= kConnections; });
            const bool refused = std::all_of(hogs.begin(), hogs.end(), [](auto& h) { return h->ended > 0; });
            return asked && (refused || form->slotCount() == 256);
        },
        kWaitMs));

    const QByteArray content = randomBytes(qsizetype{1024} * 1024);
    QTcpSocket real;
    ASSERT_TRUE(real.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    real.connectToHost(QHostAddress::LocalHost, quint16(form->listeningPort()));
    real.write(wire("real.bin", content));
    EXPECT_TRUE(testsupport::eventually([&] { return QFileInfo(save + "real.bin").size() == content.size(); }, kWaitMs));
    EXPECT_TRUE(readFile(save + "real.bin") == content);
    for (size_t i = 0; i < hogs.size(); ++i) {
        SCOPED_TRACE(hogAddresses[i].toString().toStdString());
        EXPECT_EQ(heldBy(hogAddresses[i]), 16);
        EXPECT_GT(hogs[i]->ended, 100);  // refused at once, not kept waiting
    }

    // Once for each address, under the throttle.
    const QList<testsupport::LogRecord> written = records();
    ASSERT_EQ(written.size(), qsizetype(hogs.size()));
    for (const testsupport::LogRecord& r : written) {
        EXPECT_EQ(r.subFunc, "SckReceiveFile_ConnectionRequest");
        EXPECT_TRUE(r.errDescription.contains("16")) << r.errDescription.toStdString();
        EXPECT_TRUE(r.errDescription.endsWith("127.0.0.1") || r.errDescription.endsWith(":1"))
            << r.errDescription.toStdString();
    }
}

// A peer that sends the same refused header again and again leaves one record, then one a
// minute saying how many were left out; the same for a peer outside the allowed networks.
TEST_F(RecvForm, OnePeerCannotFloodTheLog)
{
    struct Case {
        const char* peer;  // "" for the request's own
        const char* subFunc;
    };
    for (const Case& c :
         {Case{"", "SckReceiveFile_DataArrival"}, Case{"203.0.113.9", "SckReceiveFile_ConnectionRequest"}}) {
        SCOPED_TRACE(c.peer);
        QFile::remove(common::logFilePath());
        if (*c.peer)
            services.peerAddress = [peer = QString::fromLatin1(c.peer)](std::intptr_t) { return peer; };
        auto form = start();
        for (int i = 0; i < 100; ++i)
            uploadWhole(form->listeningPort(), "-1,x:");
        ASSERT_EQ(records().size(), 1);
        EXPECT_EQ(records().at(0).subFunc, QString::fromLatin1(c.subFunc));

        form->tmrIdle_Timer();
        EXPECT_EQ(records().size(), 1);
        clock.advanceMs(60000);
        form->tmrIdle_Timer();
        ASSERT_EQ(records().size(), 2);
        EXPECT_TRUE(records().at(1).errDescription.contains("(98 more of this kind left out"))
            << records().at(1).errDescription.toStdString();
        clock.advanceMs(60000);
        form->tmrIdle_Timer();
        uploadWhole(form->listeningPort(), "-1,x:");
        EXPECT_EQ(records().size(), 3);  // after a quiet minute, the next is written at once
        EXPECT_FALSE(QFileInfo::exists(save + "x"));
    }
}

// 5,000 stations, each from a loopback address of its own, each with a refused header: a few
// records a second over all of them, and every refusal told of.
TEST_F(RecvForm, ManyAddressesTogetherCannotFloodTheLog)
{
    auto form = start();
    const int port = form->listeningPort();
    constexpr int kStations = 5000;
    std::atomic<int> sent{0};
    std::vector<pollfd> stations;  // kept open, so that each one's end tells the form is done with it
    stations.reserve(kStations);
    std::thread client([&] {
        for (int i = 0; i < kStations; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(0x7F030001 + quint32(i));
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(quint16(port));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
                ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                ::close(fd);
                return;
            }
            if (::write(fd, "-1,x:", 5) == 5)
                ++sent;
            stations.push_back(pollfd{fd, POLLIN, 0});
        }
    });
    // Each record itself and the ones it says were left out.
    auto accounted = [&] {
        static const QRegularExpression more(QStringLiteral("\\((\\d+) more "));
        int total = 0;
        for (const testsupport::LogRecord& r : records()) {
            ++total;
            for (auto m = more.globalMatch(r.errDescription); m.hasNext();)
                total += m.next().captured(1).toInt();
        }
        return total;
    };
    // The clock stands still: all of them come within one second. A station is done with once the
    // form has closed its connection.
    const bool allSent = testsupport::eventually([&] { return sent == kStations; }, 60000);
    client.join();
    ASSERT_TRUE(allSent) << sent;
    auto ended = [&] {
        ::poll(stations.data(), stations.size(), 0);
        return std::all_of(stations.begin(), stations.end(),
                           [](const pollfd& p) { return (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0; });
    };
    const bool allEnded = testsupport::eventually(ended, 60000);
    for (const pollfd& p : stations)
        ::close(p.fd);
    ASSERT_TRUE(allEnded);
    ASSERT_EQ(records().size(), 4);
    // A second later the one that stands for the rest; a quiet time later those held for each
    // peer's kind.
    int seconds = 0;
    EXPECT_TRUE(testsupport::eventually(
        [&] {
            clock.advanceMs(1000);
            ++seconds;
            form->tmrIdle_Timer();
            return accounted() == kStations;
        },
        60000))
        << accounted();
    EXPECT_LE(records().size(), 4 * (seconds + 1));
    EXPECT_LE(records().size(), 12);
    EXPECT_TRUE(records().at(4).errDescription.contains("more records caused by peers left out before it"))
        << records().at(4).errDescription.toStdString();
}

// Two names of one folder are one folder: the second upload of a name stores nothing however
// the folder is spelt, and the first one's file stays whole.
TEST_F(RecvForm, TheSecondUploadOfANameThroughALinkedFolderStoresNothing)
{
    auto form = start();
    QDir().mkpath(save);
    ASSERT_TRUE(QFile::link(save, app + "link"));
    auto first = connectTo(form->listeningPort());
    send(*first, "10,same.txt:first");
    ASSERT_TRUE(testsupport::eventually([&] { return received(*form, 1) == 5; }, kWaitMs));
    writeFile(app + "RecvDir.dll", ("*b*" + app + "link*e*").toUtf8());
    form->tmrCheckForChanges_Timer();
    ASSERT_EQ(form->saveFolder, app + "link/");
    expectTheSecondUploadStoresNothing(*form, *first);
}

}  // namespace
