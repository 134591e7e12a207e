#pragma once

// Stations on loopback that run on threads of their own, from addresses of their own, and what
// the system knows of their connections and of a listener's backlog.
#include <QByteArray>
#include <QFile>
#include <QHostAddress>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>

namespace testsupport {

// A connected socket to 127.0.0.1:`port` from `from`, or -1.
inline int connectFrom(const QHostAddress& from, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(from.toIPv4Address());
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

inline bool writeAll(int fd, const char* data, std::int64_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// The system's state of a connection (TCP_ESTABLISHED, TCP_FIN_WAIT2, ...); -1 when unknown.
inline int tcpState(int fd)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 ? int(info.tcpi_state) : -1;
}

// Connections the system has completed for the listeners on `port` and nobody has taken yet.
inline int listenBacklog(int port)
{
    int waiting = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine();  // the heading
        for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine()) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 5 || fields.at(3) != "0A")  // listening
                continue;
            const QByteArray local = fields.at(1);
            if (local.mid(local.lastIndexOf(':') + 1).toInt(nullptr, 16) != port)
                continue;
            const QByteArray queues = fields.at(4);  // tx:rx, rx the accept queue of a listener
            waiting += queues.mid(queues.indexOf(':') + 1).toInt(nullptr, 16);
        }
    }
    return waiting;
}

// Sends its bytes and closes its side, blocking as long as the receiver makes it wait.
class SendingStation {
public:
    SendingStation(const QHostAddress& from, int port, QByteArray bytes)
        : m_fd(connectFrom(from, port)), m_bytes(std::move(bytes)), m_thread([this] { run(); })
    {
    }
    ~SendingStation()
    {
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SendingStation(const SendingStation&) = delete;
    SendingStation& operator=(const SendingStation&) = delete;

    bool connected() const { return m_fd >= 0; }
    // It has handed every byte to its system and closed its side.
    bool closed() const { return m_closed; }
    // The receiver's system has acknowledged every byte and the close, whether or not the
    // receiver has read them.
    bool delivered() const
    {
        const int state = m_closed ? tcpState(m_fd) : -1;
        return state == TCP_FIN_WAIT2 || state == TCP_TIME_WAIT || state == TCP_CLOSE;
    }
    bool failed() const { return m_failed; }

private:
    void run()
    {
        if (m_fd < 0) {
            m_failed = true;
            return;
        }
        // A receiver that never reads again cannot keep the test from ending.
        const timeval patience{60, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        m_failed = !writeAll(m_fd, m_bytes.constData(), m_bytes.size()) || ::shutdown(m_fd, SHUT_WR) != 0;
        m_closed = !m_failed;
    }

    int m_fd;
    QByteArray m_bytes;
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_failed{false};
    std::thread m_thread;
};

// Sends `head`, then bytes for as long as the receiver takes them, up to `limit`; it stops once
// the receiver has taken nothing for `patienceMs`. The connection stays open until it goes.
class StreamingStation {
public:
    StreamingStation(const QHostAddress& from, int port, QByteArray head, std::int64_t limit, int patienceMs)
        : m_fd(connectFrom(from, port)), m_thread([=, this, head = std::move(head)] { run(head, limit, patienceMs); })
    {
    }
    ~StreamingStation()
    {
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StreamingStation(const StreamingStation&) = delete;
    StreamingStation& operator=(const StreamingStation&) = delete;

    bool connected() const { return m_fd >= 0; }
    bool done() const { return m_done; }
    std::int64_t sent() const { return m_sent; }

private:
    void run(const QByteArray& head, std::int64_t limit, int patienceMs)
    {
        if (m_fd < 0 || !writeAll(m_fd, head.constData(), head.size())) {
            m_done = true;
            return;
        }
        const QByteArray block(64 * 1024, 'x');
        while (m_sent < limit) {
            const ssize_t n = ::send(m_fd, block.constData(),
                                     size_t(std::min<std::int64_t>(block.size(), limit - m_sent)),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                m_sent += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                break;
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, patienceMs) == 0)
                break;  // nothing taken for all that time
        }
        m_done = true;
    }

    int m_fd;
    std::atomic<std::int64_t> m_sent{0};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

}  // namespace testsupport
