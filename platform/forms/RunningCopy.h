#pragma once

#include "platform/win/SingleInstance.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace platform {

// One running copy per user and program name, whose window a later copy brings to the front.
// The first copy holds the program's InstanceLock and listens on a local socket next to the
// lock file; a later copy finds the lock taken, asks that copy through the socket to show its
// window and learns whether it did.
class RunningCopy : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 2000;

    explicit RunningCopy(const QString& name, QObject* parent = nullptr);
    ~RunningCopy() override;

    // True when no other copy is known to run: this object holds the lock, or no lock could be
    // made at all (lock().unavailable(), which the program records; nothing listens then).
    bool isFirst() const { return m_lock.acquired() || m_lock.unavailable(); }
    const InstanceLock& lock() const { return m_lock; }
    // True when the first copy listens for later copies.
    bool listening() const;
    // Why a first copy that holds the lock does not listen (a socket path longer than the system
    // allows, say): later copies cannot bring it to the front. For the program to record.
    PlatformError listenFailure() const;
    QString socketPath() const { return m_socketPath; }

    // First copy: the window a later copy's request brings to the front. Until it is given, or
    // once it is gone, a request is answered "not shown".
    void setWindow(QWidget* window);

    // Later copy: asks the running copy to bring its window to the front. True once it answered
    // that it did; false when nobody answered within the time or it had no window to show.
    // Waits in an event loop of its own, so the window of a copy in the same process still serves.
    bool bringRunningCopyToFront(int timeoutMs = DefaultTimeoutMs);

signals:
    // A later copy's request was served (first copy).
    void broughtToFront();

private:
    void serve(QLocalSocket* socket);
    bool showWindow();

    InstanceLock m_lock;
    QString m_socketPath;
    std::unique_ptr<QLocalServer> m_server;
    QPointer<QWidget> m_window;
    QString m_listenError;
};

// Shows, raises and activates a window, restoring it when minimized.
void bringWindowToFront(QWidget* window);

}  // namespace platform
