#include "platform/winsock/Winsock.h"

#include "platform/PlatformError.h"
#include "platform/win/CodePage.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QMetaObject>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <fcntl.h>
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <sys/socket.h>
#include <linux/sockios.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include <algorithm>
#include <utility>

namespace platform {
namespace {

const QString kSource = QStringLiteral("Winsock");

std::int32_t errorNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return Winsock::ConnectionRefused;
    case QAbstractSocket::HostNotFoundError:
        return Winsock::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return Winsock::TimedOut;
    case QAbstractSocket::NetworkError:
        return Winsock::NetworkUnreachable;
    case QAbstractSocket::AddressInUseError:
        return Winsock::AddressInUse;
    default:
        return Winsock::ConnectionAborted;
    }
}

// The control's number for a failed connection attempt's errno.
std::int32_t attemptErrorNumber(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return Winsock::ConnectionRefused;
    case ECONNRESET:
        return Winsock::ConnectionReset;
    case ETIMEDOUT:
        return Winsock::TimedOut;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
        return Winsock::NetworkUnreachable;
    case EADDRINUSE:
    case EADDRNOTAVAIL:
        return Winsock::AddressInUse;
    default:
        return Winsock::ConnectionAborted;
    }
}

[[noreturn]] void raise(std::int32_t number, const QString& description)
{
    throw PlatformError(number, kSource, description);
}

// Bytes the system holds for the connection that the peer has not acknowledged; -1 when the
// descriptor is gone.
std::int64_t unacknowledged(int fd)
{
    int queued = 0;
    if (fd < 0 || ::ioctl(fd, SIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
}

// The system's TCP state of the connection; -1 when the descriptor is gone.
int tcpState(int fd)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (fd < 0 || ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return -1;
    return info.tcpi_state;
}

// Reads and drops what waits on the descriptor. 0 once the peer's end of stream has been read,
// an errno when the connection failed, EAGAIN while it stands.
int dropIncoming(int fd)
{
    char scrap[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n == 0)
            return 0;
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? EAGAIN : errno;
    }
}

int g_gracefulCloses = 0;
QEventLoop* g_closesWait = nullptr;  // the wait for the last of them, while one runs

// A connection on its way out: closing it outright while the peer's bytes wait unread would
// answer with a reset, and the system would throw away what it still had to send.
class GracefulClose : public QObject {
public:
    // Takes the socket and the element's own copy of its descriptor (-1 for none).
    // Owned by the application, so that one still under way when the program ends goes with it.
    GracefulClose(QTcpSocket* socket, int fdCopy, int boundMs)
        : QObject(QCoreApplication::instance()), m_socket(socket), m_fd(fdCopy)
    {
        ++g_gracefulCloses;
        socket->setParent(this);
        connect(socket, &QIODevice::readyRead, this, [this] { m_socket->skip(m_socket->bytesAvailable()); });
        connect(socket, &QAbstractSocket::disconnected, this, &GracefulClose::finish);
        connect(socket, &QAbstractSocket::errorOccurred, this, &GracefulClose::finish);
        connect(socket, &QAbstractSocket::bytesWritten, this, &GracefulClose::shutDownWhenSent);
        if (m_fd >= 0) {
            // A connecting element's socket reads nothing itself.
            m_reader = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
            connect(m_reader, &QSocketNotifier::activated, this, [this] {
                if (dropIncoming(m_fd) != EAGAIN)
                    finish();
            });
        }
        QTimer::singleShot(boundMs, this, &GracefulClose::finish);
        socket->skip(socket->bytesAvailable());
        shutDownWhenSent();
    }
    ~GracefulClose() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (--g_gracefulCloses == 0 && g_closesWait)
            g_closesWait->quit();
    }

private:
    void shutDownWhenSent()
    {
        if (m_shutDown || m_socket->bytesToWrite() > 0)
            return;
        m_shutDown = true;
        const int fd = m_fd >= 0 ? m_fd : int(m_socket->socketDescriptor());
        if (fd < 0 || ::shutdown(fd, SHUT_WR) != 0)
            finish();
    }
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        if (m_reader)
            m_reader->setEnabled(false);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        deleteLater();
    }

    QTcpSocket* m_socket;
    int m_fd;
    QSocketNotifier* m_reader = nullptr;
    bool m_shutDown = false;
    bool m_finished = false;
};

}  // namespace

bool Winsock::waitForGracefulCloses(int ms)
{
    if (g_gracefulCloses == 0)
        return true;
    QEventLoop loop;
    g_closesWait = &loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    g_closesWait = nullptr;
    return g_gracefulCloses == 0;
}

std::int64_t Winsock::BytesInFlight() const
{
    if (m_inFlightAtPeerClose >= 0)
        return m_inFlightAtPeerClose;
    if (!m_socket)
        return 0;
    const std::int64_t queued = unacknowledged(m_fdCopy);
    return m_socket->bytesToWrite() + (queued < 0 ? 0 : queued);
}

Winsock::PeerEnd Winsock::PeerEnded() const
{
    if (m_peerEnd != PeerEnd::Reset && m_socket && m_fdCopy >= 0) {
        switch (tcpState(m_fdCopy)) {
        case -1:
        case TCP_ESTABLISHED:
        case TCP_SYN_SENT:
            break;
        case TCP_CLOSE_WAIT:
        case TCP_LAST_ACK:
            noteEndOfStream();
            break;
        default: {
            // The system marks a reset that followed the peer's end of stream with EPIPE.
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(m_fdCopy, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == EPIPE)
                noteEndOfStream();
            m_peerEnd = PeerEnd::Reset;
        }
        }
    }
    return m_peerEnd;
}

std::int64_t Winsock::AcknowledgedAtEndOfStream() const
{
    PeerEnded();
    return m_ackedAtEndOfStream;
}

void Winsock::noteEndOfStream() const
{
    if (m_ackedAtEndOfStream < 0)
        m_ackedAtEndOfStream = m_sent - BytesInFlight();
    if (m_peerEnd == PeerEnd::None)
        m_peerEnd = PeerEnd::EndOfStream;
}

void Winsock::notePeerClose()
{
    PeerEnded();
    if (m_inFlightAtPeerClose < 0 && m_socket) {
        const std::int64_t queued = unacknowledged(m_fdCopy);
        // A socket already gone cannot tell: count nothing as delivered.
        m_inFlightAtPeerClose = queued < 0 ? std::max<std::int64_t>(1, m_socket->bytesToWrite())
                                           : m_socket->bytesToWrite() + queued;
    }
}

void Winsock::noteReset()
{
    notePeerClose();
    m_peerEnd = PeerEnd::Reset;
    if (m_peerReader)
        m_peerReader->setEnabled(false);
    if (m_state == Connected) {
        m_state = Closing;
        post([this] { emit CloseEvent(); });
    }
}

void Winsock::startWatching()
{
    if (m_fdCopy < 0)
        return;
    m_peerReader = new QSocketNotifier(m_fdCopy, QSocketNotifier::Read, this);
    connect(m_peerReader, &QSocketNotifier::activated, this, &Winsock::readPeer);
    if (!m_watch) {
        m_watch = new QTimer(this);
        connect(m_watch, &QTimer::timeout, this, &Winsock::watch);
    }
    // Fine enough that a bound of a few seconds holds to a twentieth, never more often than needed.
    m_watch->setInterval(m_sendTimeoutMs > 0 ? std::clamp(m_sendTimeoutMs / 20, 5, 1000) : 1000);
    m_watch->start();
    m_ackedAtProgress = 0;
    m_progressAt.start();
}

void Winsock::readPeer()
{
    if (!m_peerReader || m_fdCopy < 0)
        return;
    const int result = dropIncoming(m_fdCopy);
    if (result == 0 || result == EPIPE)  // EPIPE: a reset that followed its end of stream
        noteEndOfStream();
    if (result == 0)
        m_peerReader->setEnabled(false);  // an end of stream stays readable
    else if (result != EAGAIN)
        noteReset();
}

void Winsock::watch()
{
    if (m_state != Connected) {
        m_watch->stop();
        return;
    }
    if (PeerEnded() == PeerEnd::Reset) {
        noteReset();
        return;
    }
    const std::int64_t inFlight = BytesInFlight();
    const std::int64_t acknowledged = m_sent - inFlight;
    if (inFlight == 0 || acknowledged != m_ackedAtProgress) {
        m_ackedAtProgress = acknowledged;
        m_progressAt.start();
        return;
    }
    if (m_sendTimeoutMs <= 0 || m_progressAt.elapsed() < m_sendTimeoutMs)
        return;
    m_state = Error;
    m_sendPending = false;
    m_watch->stop();
    if (m_peerReader)
        m_peerReader->setEnabled(false);
    const QString description =
        QStringLiteral("The peer acknowledged none of %1 bytes for %2 ms").arg(inFlight).arg(m_sendTimeoutMs);
    post([this, description] { emit ErrorEvent(TimedOut, description); });
}

Winsock::Winsock(QObject* parent) : QObject(parent) {}

Winsock::~Winsock()
{
    release();
}

QString Winsock::RemoteHostIP() const
{
    return m_socket ? m_socket->peerAddress().toString() : QString();
}

void Winsock::Connect(const QString& remoteHost, int remotePort)
{
    setRemoteHost(remoteHost);
    setRemotePort(remotePort);
    Connect();
}

void Winsock::Connect()
{
    if (m_state != Closed)
        raise(BadState, QStringLiteral("Wrong protocol or connection state for the requested transaction or request"));
    if (m_remoteHost.trimmed().isEmpty())
        raise(InvalidArgument, QStringLiteral("No remote host given"));
    if (m_remotePort < 1 || m_remotePort > 65535)
        raise(InvalidArgument, QStringLiteral("Invalid remote port %1").arg(m_remotePort));

    release();
    m_lastAttemptError = 0;
    m_state = ResolvingHost;
    const QString host = m_remoteHost.trimmed();
    QHostAddress literal;
    if (literal.setAddress(host)) {
        m_addresses = {literal};
        tryNextAddress();
        return;
    }
    m_lookupId = QHostInfo::lookupHost(host, this, [this, generation = m_generation](const QHostInfo& info) {
        if (generation != m_generation)
            return;
        m_lookupId = -1;
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            m_state = Error;
            const QString description = info.errorString();
            post([this, description] { emit ErrorEvent(HostNotFound, description); });
            return;
        }
        m_addresses = info.addresses();
        tryNextAddress();
    });
}

// The connection is made here rather than by the socket class, which makes a reset attempt
// again on its own: a station that refuses by resetting would be asked again and again.
void Winsock::tryNextAddress()
{
    while (!m_addresses.isEmpty()) {
        const QHostAddress address = m_addresses.takeFirst();
        sockaddr_storage to{};
        socklen_t length = 0;
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            auto& in = reinterpret_cast<sockaddr_in&>(to);
            in.sin_family = AF_INET;
            in.sin_port = htons(static_cast<quint16>(m_remotePort));
            in.sin_addr.s_addr = htonl(address.toIPv4Address());
            length = sizeof in;
        } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
            auto& in6 = reinterpret_cast<sockaddr_in6&>(to);
            in6.sin6_family = AF_INET6;
            in6.sin6_port = htons(static_cast<quint16>(m_remotePort));
            const Q_IPV6ADDR bytes = address.toIPv6Address();
            std::copy(std::begin(bytes.c), std::end(bytes.c), in6.sin6_addr.s6_addr);
            const QString scope = address.scopeId();
            bool number = false;
            in6.sin6_scope_id = scope.toUInt(&number);
            if (!number && !scope.isEmpty())
                in6.sin6_scope_id = ::if_nametoindex(scope.toLocal8Bit().constData());
            length = sizeof in6;
        } else {
            continue;
        }
        const int fd = ::socket(to.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            m_lastAttemptError = errno;
            continue;
        }
        m_state = Connecting;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), length) == 0) {
            connectionMade(fd);
            return;
        }
        if (errno == EINPROGRESS) {
            m_attemptFd = fd;
            m_attemptNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
            connect(m_attemptNotifier, &QSocketNotifier::activated, this, &Winsock::attemptEnded);
            return;
        }
        m_lastAttemptError = errno;
        ::close(fd);
    }
    failConnect(m_lastAttemptError ? m_lastAttemptError : EHOSTUNREACH, QString());
}

void Winsock::attemptEnded()
{
    const int fd = std::exchange(m_attemptFd, -1);
    dropAttemptNotifier();
    if (fd < 0)
        return;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    if (error == 0) {
        connectionMade(fd);
        return;
    }
    m_lastAttemptError = error;
    ::close(fd);
    tryNextAddress();
}

void Winsock::dropAttemptNotifier()
{
    // It may be the one whose signal runs now.
    if (QSocketNotifier* n = std::exchange(m_attemptNotifier, nullptr)) {
        n->setEnabled(false);
        n->deleteLater();
    }
}

void Winsock::connectionMade(int fd)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(fd, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        delete socket;
        ::close(fd);
        failConnect(ECONNABORTED, QString());
        return;
    }
    // The socket class would read what comes and take the peer's end of stream for a close: its
    // read watch stays off, and what the peer sends is read and dropped from the copy below.
    for (QSocketNotifier* n : socket->findChildren<QSocketNotifier*>())
        if (n->type() == QSocketNotifier::Read)
            n->setEnabled(false);
    attach(socket);
    // A copy of the descriptor of our own: the socket closes its own the moment the peer has
    // closed, and what the peer acknowledged must still be known then.
    m_fdCopy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    m_state = Connected;
    startWatching();
    post([this] { emit ConnectEvent(); });
}

void Winsock::failConnect(int error, const QString& description)
{
    m_state = Error;
    const std::int32_t number = attemptErrorNumber(error);
    const QString text = description.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : description;
    post([this, number, text] { emit ErrorEvent(number, text); });
}

void Winsock::SendData(const QString& text)
{
    SendData(toAnsi(text));
}

void Winsock::SendData(const QByteArray& bytes)
{
    if (m_state != Connected || !m_socket)
        raise(BadState, QStringLiteral("Wrong protocol or connection state for the requested transaction or request"));
    if (bytes.isEmpty())
        return;
    // Whether the peer ended its stream before these bytes must be known before they go.
    readPeer();
    if (m_state != Connected)
        return;  // reset: its CloseEvent follows
    m_sent += bytes.size();
    if (m_socket->write(bytes) != bytes.size()) {
        if (m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
            noteReset();
            return;
        }
        raise(errorNumber(m_socket->error()), m_socket->errorString());
    }
    m_sendPending = true;
    // Straight to the system while it has room, rather than at the next turn of the loop.
    m_socket->flush();
    // What the system took at once raises no bytesWritten.
    onBytesWritten();
}

void Winsock::Close()
{
    release();
    m_state = Closed;
}

void Winsock::attach(QTcpSocket* socket)
{
    release();
    m_socket = socket;
    m_sendPending = false;
    m_completePosted = false;
    m_inFlightAtPeerClose = -1;
    m_peerEnd = PeerEnd::None;
    m_sent = 0;
    m_ackedAtEndOfStream = -1;
    ++m_generation;

    connect(socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ClosingState)
            notePeerClose();  // the system still knows what the peer has acknowledged
    });
    connect(socket, &QAbstractSocket::bytesWritten, this, &Winsock::onBytesWritten);
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { onSocketError(error); });
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
        notePeerClose();
        if (m_state != Connected)
            return;
        m_state = Closing;
        post([this] { emit CloseEvent(); });
    });
    if (socket->state() == QAbstractSocket::ConnectedState)
        m_state = Connected;
}

void Winsock::release()
{
    ++m_generation;
    m_sendPending = false;
    m_completePosted = false;
    m_inFlightAtPeerClose = -1;
    m_peerEnd = PeerEnd::None;
    m_sent = 0;
    m_ackedAtEndOfStream = -1;
    if (m_watch)
        m_watch->stop();
    m_addresses.clear();
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(std::exchange(m_lookupId, -1));
    dropAttemptNotifier();
    if (m_attemptFd >= 0)
        ::close(std::exchange(m_attemptFd, -1));
    if (m_peerReader) {
        m_peerReader->setEnabled(false);
        m_peerReader->deleteLater();
        m_peerReader = nullptr;
    }
    if (m_socket) {
        // Disconnect first: aborting emits the socket's signals at once.
        disconnect(m_socket, nullptr, this, nullptr);
        // A connection the peer reset, or one that failed, has nothing left to deliver.
        if (m_lingerMs > 0 && m_state == Connected && m_socket->state() == QAbstractSocket::ConnectedState) {
            new GracefulClose(m_socket, m_fdCopy, m_lingerMs);
        } else {
            m_socket->abort();
            m_socket->deleteLater();
            if (m_fdCopy >= 0)
                ::close(m_fdCopy);
        }
        m_fdCopy = -1;
        m_socket = nullptr;
    }
    if (m_server) {
        disconnect(m_server, nullptr, this, nullptr);
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
}

void Winsock::post(std::function<void()> emitter)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation, emitter = std::move(emitter)] {
            if (generation == m_generation)
                emitter();
        },
        Qt::QueuedConnection);
}

void Winsock::onSocketError(int socketError)
{
    const auto error = static_cast<QAbstractSocket::SocketError>(socketError);
    if (error == QAbstractSocket::RemoteHostClosedError) {
        notePeerClose();
        // A peer's close, or its reset while we were still sending, is a close and not a failure.
        if (m_state == Connected) {
            m_state = Closing;
            post([this] { emit CloseEvent(); });
        }
        return;
    }
    if (m_state == Closed || m_state == Closing || m_state == Error)
        return;
    m_state = Error;
    m_sendPending = false;
    const std::int32_t number = errorNumber(error);
    const QString description = m_socket ? m_socket->errorString() : QString();
    post([this, number, description] { emit ErrorEvent(number, description); });
}

void Winsock::onBytesWritten()
{
    if (!m_sendPending || !m_socket || m_socket->bytesToWrite() > 0 || m_completePosted)
        return;
    // One event for everything handed over until it runs: writes go out at once, and a later
    // one may still be under way when the event comes.
    m_completePosted = true;
    post([this] {
        m_completePosted = false;
        if (!m_sendPending || !m_socket || m_socket->bytesToWrite() > 0)
            return;
        m_sendPending = false;
        emit SendCompleteEvent();
    });
}

}  // namespace platform
