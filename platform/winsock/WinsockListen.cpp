// The listening side of the socket element: Listen, the connection requests another element
// accepts, and the bytes an accepted connection receives.
#include "platform/winsock/Winsock.h"

#include "platform/PlatformError.h"

#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

#include <poll.h>
#include <unistd.h>

namespace platform {
namespace {

const QString kSource = QStringLiteral("Winsock");
constexpr std::int32_t kAccessDenied = 10013;
// Unread bytes one connection holds; beyond them the peer waits, so memory stays bounded
// however fast stations send.
constexpr qint64 kReadBufferBytes = qint64{64} * 1024;
constexpr int kListenBacklog = 1024;
constexpr int kRequestsPerTurn = 64;

// A connection as the system handed it over, with its peer's address as the system knew it
// then: the socket forgets it once the peer has gone, and a peer may have sent everything and
// gone before its request is raised.
class AcceptedSocket final : public QTcpSocket {
public:
    using QTcpSocket::QTcpSocket;
    QString peer;
};

// Every connection is bounded from the moment it is taken from the system, however long it then
// waits for its request.
class BoundedServer final : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new AcceptedSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            ::close(int(descriptor));
            return;
        }
        // Set before the event loop runs again, which is when a socket first reads.
        socket->setReadBufferSize(kReadBufferBytes);
        socket->peer = socket->peerAddress().toString();
        addPendingConnection(socket);
    }
};

// Connections a listener announced and no element has accepted yet, by request id. A request
// that is not accepted while its event runs is refused.
struct Request {
    QPointer<QTcpSocket> socket;
    QString peer;
};
QHash<std::intptr_t, Request>& pendingRequests()
{
    static QHash<std::intptr_t, Request> requests;
    return requests;
}
std::intptr_t g_lastRequestId = 0;

void refuse(std::intptr_t requestId)
{
    const QPointer<QTcpSocket> socket = pendingRequests().take(requestId).socket;
    if (socket) {
        socket->abort();
        socket->deleteLater();
    }
}

[[noreturn]] void raise(std::int32_t number, const QString& description)
{
    throw PlatformError(number, kSource, description);
}

}  // namespace

void Winsock::Listen()
{
    if (m_state != Closed)
        raise(BadState, QStringLiteral("Wrong protocol or connection state for the requested transaction or request"));
    if (m_localPort < 0 || m_localPort > 65535)
        raise(InvalidArgument, QStringLiteral("Invalid local port %1").arg(m_localPort));

    auto* server = new BoundedServer(this);
    server->setListenBacklogSize(kListenBacklog);
    if (!server->listen(QHostAddress::Any, static_cast<quint16>(m_localPort))) {
        const auto error = server->serverError();
        const QString description = server->errorString();
        delete server;
        raise(error == QAbstractSocket::AddressInUseError   ? std::int32_t(AddressInUse)
              : error == QAbstractSocket::SocketAccessError ? kAccessDenied
                                                            : std::int32_t(InvalidArgument),
              description);
    }
    release();
    m_server = server;
    m_localPort = server->serverPort();
    m_state = Listening;
    m_requestOutstanding = false;
    // Connections are taken from the system one at a time, each once the last request has been
    // answered, and none while requests are held: the rest wait in the backlog rather than be
    // taken and refused, or taken and left to read what nobody serves.
    server->setMaxPendingConnections(1);
    if (m_holdRequests)
        server->pauseAccepting();
    connect(server, &QTcpServer::newConnection, this, &Winsock::takeRequest);
    // The server stops accepting after such an error: the listener has failed.
    connect(server, &QTcpServer::acceptError, this, [this, server](QAbstractSocket::SocketError) {
        if (m_state != Listening)
            return;
        m_state = Error;
        const QString description = server->errorString();
        post([this, description] { emit ErrorEvent(ConnectionAborted, description); });
    });
}

void Winsock::HoldRequests(bool hold)
{
    m_holdRequests = hold;
    if (hold) {
        if (m_server)
            m_server->pauseAccepting();
        return;
    }
    if (m_server)
        m_server->resumeAccepting();
    QMetaObject::invokeMethod(this, &Winsock::takeRequest, Qt::QueuedConnection);
}

void Winsock::takeRequest()
{
    if (!m_server || m_state != Listening || m_holdRequests || m_requestOutstanding)
        return;
    m_requestOutstanding = true;
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation] {
            if (generation == m_generation)
                raiseRequests();
        },
        Qt::QueuedConnection);
}

void Winsock::raiseRequests()
{
    const std::uint64_t generation = m_generation;
    // A turn of the event loop raises a bounded number, so that the other events still run.
    for (int raised = 0; raised < kRequestsPerTurn; ++raised) {
        if (!m_server || m_state != Listening || m_holdRequests) {
            m_requestOutstanding = false;
            return;
        }
        // Every pending connection is one the server made.
        auto* socket = static_cast<AcceptedSocket*>(m_server->nextPendingConnection());
        if (!socket && m_server->waitForNewConnection(0))
            socket = static_cast<AcceptedSocket*>(m_server->nextPendingConnection());
        if (!socket) {
            m_requestOutstanding = false;
            return;
        }
        const std::intptr_t id = ++g_lastRequestId;
        pendingRequests().insert(id, Request{socket, socket->peer});
        emit ConnectionRequestEvent(id);
        refuse(id);
        if (generation != m_generation)
            return;  // closed meanwhile
    }
    m_requestOutstanding = false;
    takeRequest();
}

void Winsock::Accept(std::intptr_t requestId)
{
    if (m_state != Closed)
        raise(BadState, QStringLiteral("Wrong protocol or connection state for the requested transaction or request"));
    const QPointer<QTcpSocket> socket = pendingRequests().take(requestId).socket;
    if (!socket)
        raise(InvalidArgument, QStringLiteral("No connection request %1 is waiting").arg(requestId));

    socket->setParent(this);
    attach(socket);
    // A peer may have sent everything and gone before its request was accepted.
    const bool peerGone = m_state != Connected;
    if (peerGone)
        m_state = Closing;

    auto announce = [this] {
        if (m_socket && m_socket->bytesAvailable() > 0)
            emit DataArrivalEvent(m_socket->bytesAvailable());
    };
    connect(socket, &QIODevice::readyRead, this, [this, announce] { post(announce); });
    if (socket->bytesAvailable() > 0)
        post(announce);
    if (peerGone)
        post([this] { emit CloseEvent(); });
}

QString Winsock::RequestHostIP(std::intptr_t requestId)
{
    return pendingRequests().value(requestId).peer;
}

QByteArray Winsock::GetData()
{
    return m_socket ? m_socket->readAll() : QByteArray();
}

void Winsock::GetData(QByteArray& into)
{
    const qint64 n = m_socket ? m_socket->bytesAvailable() : 0;
    into.resize(qsizetype(n));
    if (n > 0)
        into.resize(qsizetype(std::max<qint64>(0, m_socket->read(into.data(), n))));
}

std::int64_t Winsock::BytesReceived() const
{
    return m_socket ? m_socket->bytesAvailable() : 0;
}

bool Winsock::PeerHasClosed() const
{
    if (m_state == Closing)
        return true;
    if (!m_socket || m_socket->socketDescriptor() < 0)
        return false;
    // The system knows before the event loop does.
    pollfd p{int(m_socket->socketDescriptor()), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace platform
