#include "platform/forms/RunningCopy.h"

#include "platform/PlatformError.h"

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

const QByteArray kRequest = QByteArrayLiteral("front\n");
const QByteArray kShown = QByteArrayLiteral("1");
const QByteArray kNotShown = QByteArrayLiteral("0");

// A first copy that is still starting may not listen yet.
constexpr int kRetryMs = 50;
// A peer that connects and says nothing is dropped after this.
constexpr int kIdlePeerMs = 5000;

// The socket lies in the user's own folder; a peer is still asked who it is, so that only a
// process of the same user may make this copy come to the front.
bool peerIsThisUser(const QLocalSocket* socket)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::getuid();
}

}  // namespace

RunningCopy::RunningCopy(const QString& name, QObject* parent) : QObject(parent), m_lock(name)
{
    m_socketPath = m_lock.path();
    if (m_socketPath.endsWith(QStringLiteral(".lock")))
        m_socketPath.chop(5);
    m_socketPath += QStringLiteral(".sock");
    if (!m_lock.acquired())
        return;

    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file still there was left by a copy that died.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server->listen(m_socketPath)) {
        m_listenError = m_server->errorString();
        m_server.reset();
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

RunningCopy::~RunningCopy() = default;

bool RunningCopy::listening() const
{
    return m_server && m_server->isListening();
}

PlatformError RunningCopy::listenFailure() const
{
    return PlatformError(errnum::Fail, QStringLiteral("RunningCopy"),
                         QStringLiteral("The socket %1, through which a later copy would bring this one to the front, "
                                        "cannot listen: %2")
                             .arg(m_socketPath, m_listenError));
}

void RunningCopy::setWindow(QWidget* window)
{
    m_window = window;
}

void RunningCopy::serve(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    QTimer::singleShot(kIdlePeerMs, socket, [socket] { socket->abort(); });

    auto answer = [this, socket] {
        if (socket->bytesAvailable() < kRequest.size())
            return;
        if (socket->read(kRequest.size()) != kRequest) {
            socket->abort();
            return;
        }
        const bool shown = showWindow();
        socket->write(shown ? kShown : kNotShown);
        socket->disconnectFromServer();
        if (shown)
            emit broughtToFront();
    };
    connect(socket, &QLocalSocket::readyRead, this, answer);
    answer();
}

bool RunningCopy::showWindow()
{
    // A window that is hidden, or not shown yet, is no window to bring forward.
    if (!m_window || !m_window->isVisible())
        return false;
    bringWindowToFront(m_window);
    return true;
}

bool RunningCopy::bringRunningCopyToFront(int timeoutMs)
{
    if (isFirst())
        return false;

    QEventLoop loop;
    QLocalSocket socket;
    QTimer deadline;
    QTimer retry;
    deadline.setSingleShot(true);
    retry.setSingleShot(true);
    bool answered = false;
    bool shown = false;

    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&retry, &QTimer::timeout, &socket, [&] {
        socket.abort();
        socket.connectToServer(m_socketPath);
    });
    connect(&socket, &QLocalSocket::connected, &socket, [&] { socket.write(kRequest); });
    connect(&socket, &QLocalSocket::readyRead, &socket, [&] {
        if (answered)
            return;
        answered = true;
        shown = socket.read(1) == kShown;
        loop.quit();
    });
    connect(&socket, &QLocalSocket::errorOccurred, &socket, [&] {
        if (!answered && !retry.isActive())
            retry.start(kRetryMs);
    });

    deadline.start(timeoutMs);
    socket.connectToServer(m_socketPath);
    if (!answered)
        loop.exec();
    return answered && shown;
}

void bringWindowToFront(QWidget* window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace platform
