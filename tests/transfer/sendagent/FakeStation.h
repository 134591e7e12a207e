#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QEventLoop>
#include <QTimer>

#include <sys/socket.h>

#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

// Runs the event loop until the predicate holds or the time is up. Unlike QTest::qWaitFor it
// never sleeps between rounds, so a transfer paced by the loop runs at its own speed.
inline bool waitUntil(const std::function<bool()>& predicate, int ms = 10000)
{
    if (predicate())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (predicate())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start(1);
    loop.exec();
    return predicate();
}

// A station on loopback that records every byte of every connection it is given.
class FakeStation {
public:
    struct Connection {
        std::unique_ptr<QTcpSocket> socket;
        QByteArray data;
        bool peerClosed = false;
    };

    FakeStation()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                auto& c = *connections.emplace_back(std::make_unique<Connection>());
                s->setParent(nullptr);  // the record owns it, not the server
                c.socket.reset(s);
                if (m_hold)
                    s->setReadBufferSize(4096);
                QObject::connect(s, &QTcpSocket::readyRead, [this, &c] { read(c); });
                QObject::connect(s, &QTcpSocket::disconnected, [&c] { c.peerClosed = true; });
                if (m_closeAtAccept)
                    s->abort();
            }
        });
    }

    int port() const { return m_server.serverPort(); }

    // Stop reading: the sender's writes back up once the buffers are full.
    void hold() { m_hold = true; }
    // Read again, what was held back included.
    void resume()
    {
        m_hold = false;
        for (auto& c : connections) {
            c->socket->setReadBufferSize(0);
            read(*c);
        }
    }
    // Break the connection off once this many bytes have come.
    void closeAfter(qsizetype bytes) { m_closeAfter = bytes; }
    // Close every connection unread as it is taken, as a station whose program refuses pushes.
    void closeAtAccept() { m_closeAtAccept = true; }
    // Close it in order once this many bytes have come, as a station that took the file does.
    void closeInOrderAfter(qsizetype bytes) { m_closeInOrderAfter = bytes; }

    // Takes the next connection before the sender's loop has run again and shuts its sending
    // side at once, so that its end of stream comes before any byte of the push.
    bool acceptAndShutAtOnce(int ms = 10000)
    {
        const std::size_t before = connections.size();
        if (!m_server.waitForNewConnection(ms) || connections.size() <= before)
            return false;
        return ::shutdown(int(connections.back()->socket->socketDescriptor()), SHUT_WR) == 0;
    }
    // Takes the next connection before the sender's loop has run again and closes it unread, as a
    // station whose program ends at once does; `reset` breaks it off instead, with no end of stream.
    bool acceptAndCloseAtOnce(bool reset, int ms = 10000)
    {
        const std::size_t before = connections.size();
        if (!m_server.waitForNewConnection(ms) || connections.size() <= before)
            return false;
        QTcpSocket& s = *connections.back()->socket;
        if (reset) {
            const linger now{1, 0};
            ::setsockopt(int(s.socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        }
        s.abort();
        return true;
    }
    // Reads what has come on a held connection, then resets it, whatever is left unread.
    void readThenReset(std::size_t conn, qsizetype bytes)
    {
        Connection& c = *connections[conn];
        c.socket->setReadBufferSize(0);
        while (c.data.size() < bytes && (c.socket->bytesAvailable() > 0 || c.socket->waitForReadyRead(1000)))
            c.data += c.socket->read(bytes - c.data.size());
        const linger now{1, 0};
        ::setsockopt(int(c.socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        c.socket->abort();
    }

    bool waitForConnections(std::size_t n, int ms = 10000)
    {
        return waitUntil([&] { return connections.size() >= n; }, ms);
    }
    bool waitForBytes(std::size_t conn, qsizetype n, int ms = 10000)
    {
        return waitUntil([&] { return connections.size() > conn && connections[conn]->data.size() >= n; }, ms);
    }
    bool waitForPeerClose(std::size_t conn, int ms = 10000)
    {
        return waitUntil([&] { return connections.size() > conn && connections[conn]->peerClosed; }, ms);
    }

    std::vector<std::unique_ptr<Connection>> connections;

private:
    void read(Connection& c)
    {
        if (m_hold)
            return;
        c.data += c.socket->readAll();
        if (m_closeAfter >= 0 && c.data.size() >= m_closeAfter)
            c.socket->abort();
        else if (m_closeInOrderAfter >= 0 && c.data.size() >= m_closeInOrderAfter)
            c.socket->disconnectFromHost();
    }

    QTcpServer m_server;
    bool m_hold = false;
    bool m_closeAtAccept = false;
    qsizetype m_closeAfter = -1;
    qsizetype m_closeInOrderAfter = -1;
};

}  // namespace testsupport
