// The listening side: requests announced by a listener, accepted by other elements.
#include "platform/winsock/Winsock.h"

#include "platform/PlatformError.h"
#include "support/Eventually.h"
#include "support/LoopbackStations.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using platform::Winsock;

namespace {

constexpr int kWaitMs = 10000;
constexpr std::int64_t kMiB = std::int64_t{1024} * 1024;

QByteArray pattern(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = char((i * 7919) >> 3);
    return bytes;
}

// A listener whose requests are accepted into elements made at run time, one per request.
class Listener : public ::testing::Test {
protected:
    void SetUp() override
    {
        listener.setLocalPort(0);
        listener.Listen();
        QObject::connect(&listener, &Winsock::ConnectionRequestEvent, [this](std::intptr_t id) {
            peers.push_back(Winsock::RequestHostIP(id));
            if (beforeAccept)
                beforeAccept();
            if (!accepting)
                return;
            auto element = std::make_unique<Winsock>();
            auto* e = element.get();
            const size_t n = elements.size();
            received.emplace_back();
            closes.push_back(0);
            QObject::connect(e, &Winsock::DataArrivalEvent, [this, e, n](std::int64_t total) {
                EXPECT_EQ(total, e->BytesReceived());
                received[n] += e->GetData();
                EXPECT_EQ(e->BytesReceived(), 0);
            });
            QObject::connect(e, &Winsock::CloseEvent, [this, n] { ++closes[n]; });
            e->Accept(id);
            elements.push_back(std::move(element));
        });
    }

    std::unique_ptr<QTcpSocket> connectClient()
    {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, quint16(listener.LocalPort()));
        EXPECT_TRUE(client->waitForConnected(kWaitMs));
        return client;
    }

    Winsock listener;
    bool accepting = true;
    std::function<void()> beforeAccept;
    std::vector<std::unique_ptr<Winsock>> elements;
    std::vector<QByteArray> received;
    std::vector<int> closes;
    std::vector<QString> peers;
};

TEST_F(Listener, EachAcceptedElementReceivesItsOwnConnection)
{
    EXPECT_EQ(listener.State(), Winsock::Listening);
    EXPECT_GT(listener.LocalPort(), 0);

    auto a = connectClient();
    auto b = connectClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return elements.size() == 2; }, kWaitMs));
    EXPECT_EQ(elements[0]->State(), Winsock::Connected);
    a->write("first from a;");
    b->write("only b");
    a->flush();
    b->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received[0].size() == 13 && received[1].size() == 6; }, kWaitMs));
    a->write(" second from a");
    a->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes[0] == 1; }, kWaitMs));
    EXPECT_EQ(received[0], "first from a; second from a");  // all bytes before the close
    EXPECT_EQ(received[1], "only b");
    EXPECT_EQ(elements[0]->State(), Winsock::Closing);
    EXPECT_EQ(elements[1]->State(), Winsock::Connected);
    EXPECT_EQ(listener.State(), Winsock::Listening);
    for (const QString& peer : peers)
        EXPECT_TRUE(peer.endsWith("127.0.0.1")) << peer.toStdString();
    EXPECT_EQ(Winsock::RequestHostIP(12345), "");

    // Closing an element drops its connection and raises nothing more.
    elements[1]->Close();
    EXPECT_EQ(elements[1]->State(), Winsock::Closed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return b->state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    QTest::qWait(50);
    EXPECT_EQ(closes[1], 0);
}

TEST_F(Listener, ARequestNobodyAcceptsIsRefused)
{
    accepting = false;
    auto client = connectClient();
    EXPECT_TRUE(QTest::qWaitFor([&] { return client->state() == QAbstractSocket::UnconnectedState; }, kWaitMs));
    EXPECT_EQ(peers.size(), 1u);
    EXPECT_EQ(listener.State(), Winsock::Listening);
}

TEST_F(Listener, APeerThatSentEverythingAndLeftBeforeItsAcceptIsStillRead)
{
    beforeAccept = [&] {
        QTest::qWait(300);  // the peer's bytes and its close arrive while the request waits
    };
    auto client = connectClient();
    client->write("sent and gone");
    client->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !closes.empty() && closes[0] == 1; }, kWaitMs));
    EXPECT_EQ(received[0], "sent and gone");
}

TEST_F(Listener, TellsAPeerThatClosedBeforeAnEventHasSaidSo)
{
    auto client = connectClient();
    ASSERT_TRUE(QTest::qWaitFor([&] { return elements.size() == 1; }, kWaitMs));
    EXPECT_FALSE(elements[0]->PeerHasClosed());
    client->write("last words");
    ASSERT_TRUE(client->waitForBytesWritten(kWaitMs));
    client->disconnectFromHost();
    // No event runs meanwhile: only the system knows.
    QElapsedTimer waited;
    waited.start();
    while (!elements[0]->PeerHasClosed() && waited.elapsed() < kWaitMs)
        ::usleep(1000);
    EXPECT_TRUE(elements[0]->PeerHasClosed());
    EXPECT_EQ(elements[0]->State(), Winsock::Connected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes[0] == 1; }, kWaitMs));
    EXPECT_EQ(received[0], "last words");
    EXPECT_TRUE(elements[0]->PeerHasClosed());
}

TEST_F(Listener, AFailedAcceptIsAnErrorOfTheListener)
{
    QSignalSpy errors(&listener, &Winsock::ErrorEvent);
    // No descriptor left for accepting: all but one are taken, and the station takes that one.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
        taken.push_back(fd);
    if (taken.empty()) {
        setrlimit(RLIMIT_NOFILE, &old);
        FAIL() << "more than 256 descriptors are open already";
    }
    ::close(taken.back());
    taken.pop_back();
    QTcpSocket station;
    station.connectToHost(QHostAddress::LocalHost, quint16(listener.LocalPort()));
    const bool failed = QTest::qWaitFor([&] { return errors.size() == 1; }, kWaitMs);
    for (const int fd : taken)
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &old);

    ASSERT_TRUE(failed);
    EXPECT_EQ(listener.State(), Winsock::Error);
    EXPECT_TRUE(elements.empty());
    // Closed and listening again, it serves.
    listener.Close();
    listener.setLocalPort(0);
    listener.Listen();
    auto client = connectClient();
    EXPECT_TRUE(QTest::qWaitFor([&] { return elements.size() == 1; }, kWaitMs));
}

TEST_F(Listener, RefusesWhatDoesNotFitItsState)
{
    // A port that is taken.
    Winsock second;
    second.setLocalPort(listener.LocalPort());
    try {
        second.Listen();
        FAIL() << "listened on a port in use";
    } catch (const platform::PlatformError& e) {
        EXPECT_EQ(e.number(), Winsock::AddressInUse);
    }
    EXPECT_EQ(second.State(), Winsock::Closed);

    for (const int port : {-1, 65536}) {
        Winsock bad;
        bad.setLocalPort(port);
        EXPECT_THROW(bad.Listen(), platform::PlatformError) << port;
    }
    EXPECT_THROW(listener.Listen(), platform::PlatformError);  // listening already
    Winsock idle;
    EXPECT_THROW(idle.Accept(999999), platform::PlatformError);
    EXPECT_EQ(idle.GetData(), QByteArray());

    // Closed, the listener takes no more connections; it can listen again.
    const int port = listener.LocalPort();
    listener.Close();
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, quint16(port));
    EXPECT_FALSE(late.waitForConnected(2000));
    listener.setLocalPort(port);
    listener.Listen();
    EXPECT_EQ(listener.LocalPort(), port);
}

}  // namespace

TEST_F(Listener, HeldRequestsWaitInTheBacklogUntilReleased)
{
    listener.HoldRequests(true);
    auto client = connectClient();  // the system completes it; the program has not taken it
    client->write("waited");
    QTest::qWait(200);
    EXPECT_TRUE(elements.empty());

    listener.HoldRequests(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty() && received[0] == "waited"; }, kWaitMs));
    EXPECT_EQ(elements.size(), 1u);
}

bool samePeer(const QString& peer, const QHostAddress& address)
{
    return QHostAddress(peer).isEqual(address, QHostAddress::ConvertV4MappedToIPv4);
}

// A connection that waits for its request after the system handed it over (here while the
// requests before it are answered) keeps its peer's address though its peer has sent everything
// and gone, and reads no more than its bound meanwhile.
TEST_F(Listener, AConnectionWaitingForItsRequestKeepsItsAddressAndItsBound)
{
    const QHostAddress goneFrom("127.0.0.7");
    const QHostAddress streamingFrom("127.0.0.8");
    const QByteArray upload = pattern(100 * 1024);
    std::unique_ptr<testsupport::SendingStation> gone;
    std::unique_ptr<testsupport::StreamingStation> streaming;
    int requests = 0;
    beforeAccept = [&] {
        ++requests;
        if (requests == 1) {
            gone = std::make_unique<testsupport::SendingStation>(goneFrom, listener.LocalPort(), upload);
            EXPECT_TRUE(testsupport::eventually([&] { return gone->delivered(); }, kWaitMs));
            // A few turns of events, in which a socket taken from the system reads what it can.
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
        } else if (requests == 2) {
            streaming = std::make_unique<testsupport::StreamingStation>(streamingFrom, listener.LocalPort(), "head",
                                                                        64 * kMiB, 1000);
            EXPECT_TRUE(testsupport::eventually([&] { return streaming->done(); }, 60000));
        }
    };
    auto opener = connectClient();
    ASSERT_TRUE(testsupport::eventually([&] { return elements.size() == 3 && closes[1] == 1; }, kWaitMs));
    EXPECT_TRUE(samePeer(peers[1], goneFrom)) << peers[1].toStdString();
    EXPECT_TRUE(received[1] == upload) << received[1].size();
    EXPECT_TRUE(samePeer(peers[2], streamingFrom)) << peers[2].toStdString();
    // What the two systems buffer, far from all of it.
    EXPECT_LT(streaming->sent(), 16 * kMiB);
}

// While held, the listener takes nothing from the system: stations that have sent everything
// and closed wait in its backlog, and each is read in full once it is released.
TEST_F(Listener, HeldConnectionsStayInTheSystemsBacklog)
{
    listener.HoldRequests(true);
    std::vector<QHostAddress> from;
    std::vector<QByteArray> uploads;
    std::vector<std::unique_ptr<testsupport::SendingStation>> stations;
    for (int i = 0; i < 3; ++i) {
        from.emplace_back(quint32(0x7F000010 + i));
        uploads.push_back(pattern(100 * 1024 + i));
        stations.push_back(
            std::make_unique<testsupport::SendingStation>(from.back(), listener.LocalPort(), uploads.back()));
    }
    EXPECT_TRUE(testsupport::eventually(
        [&] {
            return std::all_of(stations.begin(), stations.end(), [](auto& s) { return s->delivered(); }) &&
                   testsupport::listenBacklog(listener.LocalPort()) == 3;
        },
        kWaitMs))
        << testsupport::listenBacklog(listener.LocalPort());
    EXPECT_TRUE(elements.empty());

    listener.HoldRequests(false);
    ASSERT_TRUE(testsupport::eventually(
        [&] { return elements.size() == 3 && std::count(closes.begin(), closes.end(), 1) == 3; }, kWaitMs));
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(samePeer(peers[i], from[i])) << peers[i].toStdString();
        EXPECT_TRUE(received[i] == uploads[i]) << received[i].size();
    }
}
