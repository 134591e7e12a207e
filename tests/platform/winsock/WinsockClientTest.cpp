#include "platform/winsock/Winsock.h"

#include "platform/PlatformError.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <memory>

using platform::Winsock;

namespace {

constexpr int kWaitMs = 10000;

// Bytes that have reached a socket and wait to be read, in it and in the system's buffer.
qint64 arrivedUnread(QTcpSocket* s)
{
    int queued = 0;
    ::ioctl(int(s->socketDescriptor()), FIONREAD, &queued);
    return s->bytesAvailable() + queued;
}

void resetFrom(QTcpSocket* s)
{
    const linger now{1, 0};
    ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    s->abort();
}


// A peer on loopback that keeps what it reads from its one connection.
class Peer {
public:
    Peer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            m_conn.reset(m_server.nextPendingConnection());
            if (m_holding)
                m_conn->setReadBufferSize(4096);
            QObject::connect(m_conn.get(), &QTcpSocket::readyRead, [this] {
                if (!m_holding || m_received.isEmpty())
                    m_received += m_conn->read(m_holding ? 1 : m_conn->bytesAvailable());
            });
        });
    }
    int port() const { return m_server.serverPort(); }
    QTcpSocket* connection() const { return m_conn.get(); }
    const QByteArray& received() const { return m_received; }
    // Read one byte and then nothing, so that the sender's writes back up.
    void hold()
    {
        m_holding = true;
        if (m_conn)
            m_conn->setReadBufferSize(4096);
    }
    void resume()
    {
        m_holding = false;
        m_conn->setReadBufferSize(0);
        m_received += m_conn->readAll();
    }
    bool waitForBytes(qsizetype n)
    {
        return QTest::qWaitFor([&] { return m_received.size() >= n; }, kWaitMs);
    }

private:
    QTcpServer m_server;
    std::unique_ptr<QTcpSocket> m_conn;
    QByteArray m_received;
    bool m_holding = false;
};

struct Spies {
    explicit Spies(Winsock& s)
        : connect(&s, &Winsock::ConnectEvent), sendComplete(&s, &Winsock::SendCompleteEvent),
          close(&s, &Winsock::CloseEvent), error(&s, &Winsock::ErrorEvent)
    {
    }
    QSignalSpy connect, sendComplete, close, error;
};

int closedPort()
{
    QTcpServer s;
    EXPECT_TRUE(s.listen(QHostAddress::LocalHost, 0));
    return s.serverPort();
}

void connectTo(Winsock& sock, Spies& spies, const Peer& peer)
{
    sock.setRemoteHost(QStringLiteral("127.0.0.1"));
    sock.setRemotePort(peer.port());
    sock.Connect();
    ASSERT_TRUE(spies.connect.wait(kWaitMs));
    ASSERT_EQ(sock.State(), Winsock::Connected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.connection() != nullptr; }, kWaitMs));
}

}  // namespace

TEST(WinsockClient, ConnectsAndSendsTextInTheCodePageThenBytes)
{
    Peer peer;
    Winsock sock;
    Spies spies(sock);
    EXPECT_EQ(sock.State(), Winsock::Closed);
    connectTo(sock, spies, peer);
    EXPECT_EQ(sock.RemoteHostIP(), QStringLiteral("127.0.0.1"));

    sock.SendData(QStringLiteral("12,C*\\d<>\u0641\u0627\u064A\u0644.txt:"));
    sock.SendData(QByteArray("\x00\xff\r\n", 4));
    ASSERT_TRUE(spies.sendComplete.wait(kWaitMs));
    ASSERT_TRUE(peer.waitForBytes(22));
    EXPECT_EQ(peer.received(), QByteArray("12,C*\\d<>\xdd\xc7\xed\xe1.txt:\x00\xff\r\n", 22));
    // Both writes went out together: one event, not one per write.
    QTest::qWait(50);
    EXPECT_EQ(spies.sendComplete.count(), 1);
    EXPECT_EQ(spies.error.count(), 0);
}

TEST(WinsockClient, SendCompleteOnlyWhenALargeWriteHasGoneOutWhole)
{
    Peer peer;
    Winsock sock;
    Spies spies(sock);
    connectTo(sock, spies, peer);

    // Far more than the kernel buffers hold while the peer holds back: Qt writes it in many parts.
    const QByteArray data(qsizetype{32} * 1024 * 1024, 'x');
    peer.hold();
    sock.SendData(data);
    QTest::qWait(300);
    EXPECT_EQ(spies.sendComplete.count(), 0);

    peer.resume();
    ASSERT_TRUE(spies.sendComplete.wait(kWaitMs));
    ASSERT_TRUE(peer.waitForBytes(data.size()));
    EXPECT_EQ(peer.received().size(), data.size());
    EXPECT_EQ(spies.sendComplete.count(), 1);
}

TEST(WinsockClient, RefusedPortIsAnErrorEvent)
{
    Winsock sock;
    Spies spies(sock);
    sock.Connect(QStringLiteral("127.0.0.1"), closedPort());
    ASSERT_TRUE(spies.error.wait(kWaitMs));
    EXPECT_EQ(spies.error.at(0).at(0).value<std::int32_t>(), Winsock::ConnectionRefused);
    EXPECT_EQ(sock.State(), Winsock::Error);
    EXPECT_EQ(spies.connect.count(), 0);
    EXPECT_EQ(spies.close.count(), 0);

    // After Close the element can connect again.
    sock.Close();
    EXPECT_EQ(sock.State(), Winsock::Closed);
    Peer peer;
    connectTo(sock, spies, peer);
}

// A peer that resets a connection before this side has seen it made (a station that refuses the
// push) fails the attempt, and is not asked again; a host name is tried as well as an address.
TEST(WinsockClient, AConnectionResetBeforeItWasSeenMadeFailsTheAttemptOnce)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    Winsock sock;
    Spies spies(sock);
    sock.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    // Accepted and reset before this side has run its loop.
    ASSERT_TRUE(server.waitForNewConnection(kWaitMs));
    std::unique_ptr<QTcpSocket> conn(server.nextPendingConnection());
    resetFrom(conn.get());

    ASSERT_TRUE(spies.error.wait(kWaitMs));
    EXPECT_EQ(spies.error.at(0).at(0).value<std::int32_t>(), Winsock::ConnectionReset);
    EXPECT_EQ(sock.State(), Winsock::Error);
    EXPECT_EQ(spies.connect.count(), 0);
    EXPECT_FALSE(server.waitForNewConnection(300));  // no second connection behind the caller's back

    // A host name is looked up, and each of its addresses tried until one takes the connection.
    sock.Close();
    sock.Connect(QStringLiteral("localhost"), server.serverPort());
    ASSERT_TRUE(spies.connect.wait(kWaitMs));
    EXPECT_EQ(sock.State(), Winsock::Connected);
    EXPECT_EQ(spies.error.count(), 1);

    // One that does not resolve fails the attempt.
    sock.Close();
    sock.Connect(QStringLiteral("no-such-host.invalid"), server.serverPort());
    ASSERT_TRUE(spies.error.wait(kWaitMs));
    EXPECT_EQ(spies.error.at(1).at(0).value<std::int32_t>(), Winsock::HostNotFound);
    EXPECT_EQ(sock.State(), Winsock::Error);
}

// A peer's reset ends the connection; its end of stream alone does not (a test below).
TEST(WinsockClient, APeerResetIsACloseEventNeverAnError)
{
    for (const bool midSend : {false, true}) {
        SCOPED_TRACE(midSend ? "while sending" : "when idle");
        Peer peer;
        Winsock sock;
        Spies spies(sock);
        connectTo(sock, spies, peer);
        if (midSend) {
            peer.hold();
            sock.SendData(QByteArray(qsizetype{16} * 1024 * 1024, 'y'));
            ASSERT_TRUE(peer.waitForBytes(1));
        }
        resetFrom(peer.connection());

        ASSERT_TRUE(spies.close.wait(kWaitMs));
        EXPECT_EQ(sock.State(), Winsock::Closing);
        QTest::qWait(100);
        EXPECT_EQ(spies.error.count(), 0);
        EXPECT_EQ(spies.close.count(), 1);
        EXPECT_EQ(spies.sendComplete.count(), 0);
        sock.Close();
        EXPECT_EQ(sock.State(), Winsock::Closed);
    }
}

TEST(WinsockClient, NoEventAfterClose)
{
    Peer peer;
    Winsock sock;
    Spies spies(sock);
    sock.Connect(QStringLiteral("127.0.0.1"), peer.port());
    sock.Close();
    QTest::qWait(200);
    EXPECT_EQ(spies.connect.count(), 0);

    connectTo(sock, spies, peer);
    sock.SendData(QByteArrayLiteral("abc"));
    sock.Close();
    QTest::qWait(200);
    EXPECT_EQ(spies.sendComplete.count(), 0);
    EXPECT_EQ(spies.close.count(), 0);
    EXPECT_EQ(spies.error.count(), 0);
}

TEST(WinsockClient, CallsThatDoNotFitTheStateOrTheValuesThrow)
{
    auto number = [](auto&& call) {
        try {
            call();
        } catch (const platform::PlatformError& e) {
            return e.number();
        }
        return 0;
    };
    Winsock sock;
    EXPECT_EQ(number([&] { sock.SendData(QByteArrayLiteral("x")); }), Winsock::BadState);
    EXPECT_EQ(number([&] { sock.Connect(QStringLiteral("127.0.0.1"), 0); }), Winsock::InvalidArgument);
    EXPECT_EQ(number([&] { sock.Connect(QStringLiteral("127.0.0.1"), 65536); }), Winsock::InvalidArgument);
    EXPECT_EQ(number([&] { sock.Connect(QStringLiteral("  "), 80); }), Winsock::InvalidArgument);
    EXPECT_EQ(sock.State(), Winsock::Closed);

    Peer peer;
    Spies spies(sock);
    connectTo(sock, spies, peer);
    EXPECT_EQ(number([&] { sock.Connect(); }), Winsock::BadState);
    EXPECT_EQ(sock.State(), Winsock::Connected);
}

// A peer that writes back while it takes the bytes slowly: a graceful close still lets every byte
// handed over reach it, then ends the connection; what the peer acknowledged is known.
TEST(WinsockClient, AGracefulCloseDeliversEverythingToAPeerThatWritesBack)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    std::unique_ptr<QTcpSocket> conn;
    QByteArray received;
    bool peerSawEnd = false;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        conn.reset(server.nextPendingConnection());
        conn->setReadBufferSize(qint64{64} * 1024);
        QObject::connect(conn.get(), &QTcpSocket::disconnected, [&] { peerSawEnd = true; });
    });
    QTimer slowReader;
    QObject::connect(&slowReader, &QTimer::timeout, [&] {
        if (!conn)
            return;
        received += conn->read(qint64{256} * 1024);
        if (conn->state() == QAbstractSocket::ConnectedState)
            conn->write("?");  // never read by the sender's program
    });
    slowReader.start(5);

    Winsock sock;
    sock.setLingerMs(kWaitMs);
    Spies spies(sock);
    sock.setRemoteHost(QStringLiteral("127.0.0.1"));
    sock.setRemotePort(server.serverPort());
    sock.Connect();
    ASSERT_TRUE(spies.connect.wait(kWaitMs));
    QByteArray bytes(qsizetype{8} * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 511);
    sock.SendData(bytes);
    ASSERT_TRUE(spies.sendComplete.wait(kWaitMs));
    EXPECT_GT(sock.BytesInFlight(), 0);  // in the system's buffers, not yet taken
    sock.Close();
    EXPECT_EQ(sock.State(), Winsock::Closed);
    EXPECT_TRUE(Winsock::waitForGracefulCloses(3 * kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return peerSawEnd && conn->bytesAvailable() == 0; }, kWaitMs));
    received += conn->readAll();
    EXPECT_TRUE(received == bytes) << received.size();
}

// The peer's system acknowledges what it holds, read or not: how the peer then ended the
// connection, and what it had acknowledged when its end of stream came, tell whether it took
// every byte.
TEST(WinsockClient, HowThePeerEndedIsKnownAfterEveryByteWasAcknowledged)
{
    enum Way { ReadAllThenClose, LeaveTailThenReset, ReadAllThenReset, EndStreamThenResetAtOnce };
    const qsizetype size = qsizetype{4} * 1024 * 1024;
    const struct {
        Way way;
        const char* name;
        Winsock::PeerEnd expected;
        qint64 acknowledgedAtEnd;
        bool closeEvent;
    } cases[] = {
        {ReadAllThenClose, "reads every byte, then closes", Winsock::PeerEnd::EndOfStream, size, false},
        {LeaveTailThenReset, "leaves a tail unread, then resets", Winsock::PeerEnd::Reset, -1, true},
        {ReadAllThenReset, "reads every byte, then resets", Winsock::PeerEnd::Reset, -1, true},
        {EndStreamThenResetAtOnce, "ends its stream and resets at once", Winsock::PeerEnd::Reset, size, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        Winsock sock;
        Spies spies(sock);
        sock.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
        ASSERT_TRUE(spies.connect.wait(kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kWaitMs));
        std::unique_ptr<QTcpSocket> conn(server.nextPendingConnection());
        conn->setReadBufferSize(qint64{64} * 1024);

        const QByteArray bytes(size, 'z');
        const qsizetype tail = c.way == LeaveTailThenReset ? 100000 : 0;
        sock.SendData(bytes);
        EXPECT_EQ(sock.BytesSent(), size);
        qsizetype taken = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                taken += conn->read(bytes.size() - tail - taken).size();
                return taken == bytes.size() - tail && arrivedUnread(conn.get()) >= tail && sock.BytesInFlight() == 0;
            },
            kWaitMs));
        EXPECT_EQ(sock.PeerEnded(), Winsock::PeerEnd::None);
        EXPECT_EQ(sock.AcknowledgedAtEndOfStream(), -1);

        if (c.way == ReadAllThenClose) {
            conn->disconnectFromHost();
        } else {
            if (c.way == EndStreamThenResetAtOnce)
                ::shutdown(int(conn->socketDescriptor()), SHUT_WR);
            resetFrom(conn.get());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return sock.PeerEnded() == c.expected; }, kWaitMs));
        EXPECT_EQ(sock.AcknowledgedAtEndOfStream(), c.acknowledgedAtEnd);
        EXPECT_EQ(sock.BytesInFlight(), 0);
        EXPECT_EQ(spies.close.wait(c.closeEvent ? kWaitMs : 300), c.closeEvent);
        EXPECT_EQ(sock.State(), c.closeEvent ? Winsock::Closing : Winsock::Connected);
        EXPECT_EQ(spies.error.count(), 0);
        sock.Close();
        EXPECT_EQ(sock.PeerEnded(), Winsock::PeerEnd::None);  // a closed element knows of no peer
    }
}

// A peer that shuts its sending side may still read: the connection stands and takes every byte,
// and its end of stream is known to have come before them.
TEST(WinsockClient, AnEarlyEndOfStreamLeavesTheConnectionStanding)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    Winsock sock;
    Spies spies(sock);
    sock.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    // Accepted and shut before this side has run its loop, so the end of stream comes first.
    ASSERT_TRUE(server.waitForNewConnection(kWaitMs));
    std::unique_ptr<QTcpSocket> conn(server.nextPendingConnection());
    ASSERT_EQ(::shutdown(int(conn->socketDescriptor()), SHUT_WR), 0);
    ASSERT_TRUE(spies.connect.wait(kWaitMs));

    const QByteArray bytes(qsizetype{3} * 1024 * 1024, 'e');
    sock.SendData(QByteArrayLiteral("7,<>a:"));
    sock.SendData(bytes);
    QByteArray received;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            received += conn->readAll();
            return received.size() == bytes.size() + 6 && sock.BytesInFlight() == 0;
        },
        kWaitMs));
    EXPECT_EQ(sock.PeerEnded(), Winsock::PeerEnd::EndOfStream);
    EXPECT_EQ(sock.AcknowledgedAtEndOfStream(), 0);
    EXPECT_EQ(sock.BytesSent(), bytes.size() + 6);
    EXPECT_EQ(sock.State(), Winsock::Connected);
    EXPECT_EQ(spies.close.count(), 0);
    EXPECT_EQ(spies.error.count(), 0);

    // Its reset still ends the connection, though nothing is being sent.
    resetFrom(conn.get());
    ASSERT_TRUE(spies.close.wait(kWaitMs));
    EXPECT_EQ(sock.PeerEnded(), Winsock::PeerEnd::Reset);
    EXPECT_EQ(sock.State(), Winsock::Closing);
}

// A peer that stops reading leaves bytes unacknowledged: after the bound the connection fails; one
// that reads slowly, or pauses for less than the bound, acknowledges something and does not.
TEST(WinsockClient, APeerThatAcknowledgesNothingForTheSendTimeoutFailsTheConnection)
{
    constexpr int kBoundMs = 2000;
    const struct {
        const char* name;
        int readEveryMs;  // 0: never
        bool fails;
    } cases[] = {
        {"never reads", 0, true},
        {"reads 256 KiB every 100 ms", 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        Winsock sock;
        sock.setSendTimeoutMs(kBoundMs);
        Spies spies(sock);
        sock.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
        ASSERT_TRUE(spies.connect.wait(kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kWaitMs));
        std::unique_ptr<QTcpSocket> conn(server.nextPendingConnection());
        conn->setReadBufferSize(qint64{256} * 1024);
        QTimer reader;
        QObject::connect(&reader, &QTimer::timeout, [&] { conn->read(qint64{256} * 1024); });
        if (c.readEveryMs > 0)
            reader.start(c.readEveryMs);

        const QByteArray bytes(qsizetype{16} * 1024 * 1024, 's');
        sock.SendData(bytes);
        QElapsedTimer sent;
        sent.start();
        if (c.fails) {
            ASSERT_TRUE(spies.error.wait(kWaitMs));
            EXPECT_GE(sent.elapsed(), kBoundMs);
            EXPECT_EQ(spies.error.at(0).at(0).value<std::int32_t>(), Winsock::TimedOut);
            EXPECT_EQ(sock.State(), Winsock::Error);
            EXPECT_EQ(spies.sendComplete.count(), 0);
        } else {
            EXPECT_FALSE(spies.error.wait(2 * kBoundMs));
            EXPECT_EQ(sock.State(), Winsock::Connected);
        }
        EXPECT_EQ(spies.close.count(), 0);
    }
}

// A connection closed gracefully whose peer then resets goes at once, not at the bound.
TEST(WinsockClient, AGracefulCloseEndsWhenThePeerResets)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    Winsock sock;
    sock.setLingerMs(600000);
    Spies spies(sock);
    sock.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    ASSERT_TRUE(spies.connect.wait(kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kWaitMs));
    std::unique_ptr<QTcpSocket> conn(server.nextPendingConnection());
    conn->setReadBufferSize(4096);
    sock.SendData(QByteArray(qsizetype{8} * 1024 * 1024, 'r'));  // more than the buffers hold
    sock.Close();
    EXPECT_FALSE(Winsock::waitForGracefulCloses(100));  // under way, held back by the peer
    resetFrom(conn.get());
    EXPECT_TRUE(Winsock::waitForGracefulCloses(kWaitMs));
}
