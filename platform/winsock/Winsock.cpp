#include "platform/winsock/Winsock.h"

#include "platform/PlatformError.h"
#include "platform/win/CodePage.h"

#include <QHostAddress>
#include <QMetaMethod>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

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

[[noreturn]] void raise(std::int32_t number, const QString& description)
{
    throw PlatformError(number, kSource, description);
}

}  // namespace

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

    auto* socket = new QTcpSocket(this);
    attach(socket);
    // Nothing in a connecting element reads what the peer sends; drop it rather than let it pile up.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (!isSignalConnected(QMetaMethod::fromSignal(&Winsock::DataArrivalEvent)))
            socket->skip(socket->bytesAvailable());
    });
    m_state = ResolvingHost;
    socket->connectToHost(m_remoteHost.trimmed(), static_cast<quint16>(m_remotePort));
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
    if (m_socket->write(bytes) != bytes.size())
        raise(errorNumber(m_socket->error()), m_socket->errorString());
    m_sendPending = true;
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
    ++m_generation;

    connect(socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::HostLookupState)
            m_state = ResolvingHost;
        else if (state == QAbstractSocket::ConnectingState)
            m_state = Connecting;
    });
    connect(socket, &QAbstractSocket::connected, this, [this] {
        m_state = Connected;
        post([this] { emit ConnectEvent(); });
    });
    connect(socket, &QAbstractSocket::bytesWritten, this, &Winsock::onBytesWritten);
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { onSocketError(error); });
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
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
    if (m_socket) {
        // Disconnect first: aborting emits the socket's signals at once.
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        m_socket->deleteLater();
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
    if (!m_sendPending || !m_socket || m_socket->bytesToWrite() > 0)
        return;
    m_sendPending = false;
    post([this] { emit SendCompleteEvent(); });
}

}  // namespace platform
