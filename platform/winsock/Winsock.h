#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace platform {

// One element of the event-driven TCP socket control: a client that connects out, a listener,
// or a socket that accepted a listener's request. Every event is delivered from the event loop,
// never from inside the call that caused it, and none arrives after Close().
class Winsock : public QObject {
    Q_OBJECT
public:
    // The control's State numbers.
    enum StateNumber : int {
        Closed = 0,
        Open = 1,
        Listening = 2,
        ConnectionPending = 3,
        ResolvingHost = 4,
        HostResolved = 5,
        Connecting = 6,
        Connected = 7,
        Closing = 8,  // the peer has closed; Close() makes it Closed
        Error = 9,
    };

    // Error numbers the control raises or reports.
    enum ErrorNumber : std::int32_t {
        BadState = 40006,         // the call does not fit the socket's state
        InvalidArgument = 40020,  // a property value the socket refuses (port out of range, empty host)
        AddressInUse = 10048,
        NetworkUnreachable = 10051,
        ConnectionAborted = 10053,
        ConnectionReset = 10054,
        TimedOut = 10060,
        ConnectionRefused = 10061,
        HostNotFound = 11001,
    };

    explicit Winsock(QObject* parent = nullptr);
    ~Winsock() override;

    // Properties.
    QString RemoteHost() const { return m_remoteHost; }
    void setRemoteHost(const QString& host) { m_remoteHost = host; }
    int RemotePort() const { return m_remotePort; }
    void setRemotePort(int port) { m_remotePort = port; }
    // The port to listen on; after Listen() with 0, the port the system chose.
    int LocalPort() const { return m_localPort; }
    void setLocalPort(int port) { m_localPort = port; }
    // The peer's address once connected or accepted; "" otherwise.
    QString RemoteHostIP() const;
    int State() const { return m_state; }

    // Client side. Connect starts an attempt at RemoteHost:RemotePort that ends with a
    // ConnectEvent or an ErrorEvent. Throws PlatformError unless the socket is Closed, or when a
    // property value cannot be used. Each of the host's addresses is tried once, in turn: a
    // connection the peer reset before it was seen made is a failed attempt, never made again
    // behind the caller's back. What the peer sends on such a connection is dropped unread.
    void Connect();
    void Connect(const QString& remoteHost, int remotePort);

    // Hands bytes to the connection; a text goes out in the system's code page. Throws
    // PlatformError unless Connected. An empty argument sends nothing and raises no event.
    void SendData(const QByteArray& bytes);
    void SendData(const QString& text);

    // Ends the connection or the listener at once, whatever the state; no event follows. With a
    // linger bound, a connection is closed gracefully in the background: what was handed over
    // still goes out, the sending side is then shut down, whatever the peer sends is read and
    // dropped, and the socket goes when the peer closes or the bound has passed. Without one it
    // is dropped at once.
    void Close();
    int LingerMs() const { return m_lingerMs; }
    void setLingerMs(int ms) { m_lingerMs = ms; }
    // Bytes handed to SendData that the peer has not acknowledged yet (still here or in the
    // system's buffers); kept from the moment the peer reset the connection.
    std::int64_t BytesInFlight() const;
    // Bytes handed to SendData on this connection.
    std::int64_t BytesSent() const { return m_sent; }
    // How the peer has ended its side of a connection made by Connect(), as the system knows it
    // now: not yet; its end of stream only (it may still be reading: the connection stands and
    // takes further bytes); or the connection was reset or failed, whether an end of stream came
    // first or not. An acknowledgement only says that the peer's system holds the bytes.
    enum class PeerEnd { None, EndOfStream, Reset };
    PeerEnd PeerEnded() const;
    // The bytes of this connection the peer had acknowledged when its end of stream came; -1
    // while none has come. An end of stream that came with bytes unacknowledged was no answer to
    // them.
    std::int64_t AcknowledgedAtEndOfStream() const;
    // Client side: while bytes handed to SendData wait to go out or to be acknowledged, a peer
    // that acknowledges none of them for this long fails the connection with an ErrorEvent
    // (TimedOut). 0: never.
    int SendTimeoutMs() const { return m_sendTimeoutMs; }
    void setSendTimeoutMs(int ms) { m_sendTimeoutMs = ms; }
    // Runs events until every graceful close of the process has ended or `ms` have passed; true
    // when none is left.
    static bool waitForGracefulCloses(int ms);

    // Listening side (its own source file).
    void Listen();
    // While held, a listening element raises no ConnectionRequestEvent and takes no connection
    // from the system: they wait in its backlog until it is released.
    void HoldRequests(bool hold);
    // Takes over the connection of a ConnectionRequestEvent raised by a listening element.
    void Accept(std::intptr_t requestId);
    // The peer address of a request that waits for Accept(), as the system gave it when the
    // connection was taken (the peer may have gone since); "" when the system no longer knew it
    // then, and for any other id.
    static QString RequestHostIP(std::intptr_t requestId);
    // All bytes received and not yet taken.
    QByteArray GetData();
    // The same into a buffer the caller keeps, so that its memory is reused.
    void GetData(QByteArray& into);
    std::int64_t BytesReceived() const;
    // True once the peer of an accepted connection has closed its side, even before an event has
    // told it: what the peer sent may still wait to be read.
    bool PeerHasClosed() const;

signals:
    // The connection was made.
    void ConnectEvent();
    // Everything handed to SendData since the last SendCompleteEvent has gone to the network.
    void SendCompleteEvent();
    // The peer closed the connection (State is Closing until Close()). For a connection made by
    // Connect() that is a reset: its end of stream alone leaves the connection standing.
    void CloseEvent();
    // A failure in the background: connecting, sending or receiving. State is Error.
    void ErrorEvent(std::int32_t number, const QString& description);
    // A listening element was asked for a connection; requestId goes to Accept().
    void ConnectionRequestEvent(std::intptr_t requestId);
    // Bytes arrived; bytesTotal is how many wait for GetData().
    void DataArrivalEvent(std::int64_t bytesTotal);

private:
    // Wires an open socket into this element's state and events (Connect and Accept).
    void attach(QTcpSocket* socket);
    // Drops the socket and the listener without events.
    void release();
    // Delivers an event from the event loop, unless the element was closed or reused meanwhile.
    void post(std::function<void()> emitter);
    void onSocketError(int socketError);
    void onBytesWritten();
    // Raises the requests of the connections that wait, one after the other, each answered before
    // the next is taken, until they are held or none is left.
    void takeRequest();
    void raiseRequests();

    QTcpSocket* m_socket = nullptr;
    QTcpServer* m_server = nullptr;
    QString m_remoteHost;
    int m_remotePort = 0;
    int m_localPort = 0;
    int m_state = Closed;
    // Grows with every Close() and new connection, so that events of an earlier one are dropped.
    std::uint64_t m_generation = 0;
    bool m_sendPending = false;
    bool m_completePosted = false;
    int m_lingerMs = 0;
    bool m_holdRequests = false;
    bool m_requestOutstanding = false;  // a raised request whose event has not run yet
    int m_fdCopy = -1;                  // a connected client's own copy of its descriptor
    std::int64_t m_inFlightAtPeerClose = -1;
    mutable PeerEnd m_peerEnd = PeerEnd::None;
    void notePeerClose();

    // Client side: the attempt under way, on a descriptor of its own until it is made.
    void tryNextAddress();
    void attemptEnded();
    void dropAttemptNotifier();
    void connectionMade(int fd);
    void failConnect(int error, const QString& description);
    QList<QHostAddress> m_addresses;  // the host's addresses not yet tried
    int m_attemptFd = -1;
    QSocketNotifier* m_attemptNotifier = nullptr;
    int m_lookupId = -1;
    int m_lastAttemptError = 0;

    // Client side: what the peer sends is read here from the element's own descriptor and
    // dropped, so that its end of stream is seen at once and never taken for a close.
    void startWatching();
    void readPeer();
    void noteEndOfStream() const;
    void noteReset();
    void watch();
    QSocketNotifier* m_peerReader = nullptr;
    QTimer* m_watch = nullptr;
    int m_sendTimeoutMs = 0;
    std::int64_t m_sent = 0;
    mutable std::int64_t m_ackedAtEndOfStream = -1;
    std::int64_t m_ackedAtProgress = -1;  // acknowledged bytes when the watch last saw them grow
    QElapsedTimer m_progressAt;
};

}  // namespace platform
