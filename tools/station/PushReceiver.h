#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>

class QTcpServer;
class QTimer;
class QTcpSocket;

namespace station {

// The head of a push: size "," destination "<>" name ":".
struct PushHeader {
    std::int64_t size = 0;
    QByteArray dest;
    QByteArray name;
    qsizetype length = 0;  // bytes of the header itself, up to and including its ":"
};

// The header at the start of `data`; std::nullopt while it is incomplete. Throws std::runtime_error
// when the bytes cannot start a push (no size digits, no "<>", a header that never ends).
std::optional<PushHeader> parsePushHeader(const QByteArray& data);

// The last part of a name sent by a peer, "" when it names no file of its own ("", ".", "..").
QString storedName(const QByteArray& name);

// Listens for pushes and stores each announced file, under its own name, in one folder. A push
// that ends before its last byte leaves nothing behind. Reports each end on standard output.
class PushReceiver : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString folder;              // "" with discard
        bool discard = false;        // count the bytes only (benchmarks)
        bool once = false;           // quit after the first push has ended
        bool keepOpen = false;       // leave the connection to the sender after the last byte
        std::int64_t rateKib = 0;    // read at most this many KiB a second per push (0: no limit)
        std::int64_t talkEvery = 0;  // write one byte back after every this many reads (0: never)
        // Leave this many of a push's last bytes unread once they have all arrived, then reset the
        // connection (0: read every byte, then reset); -1: never.
        std::int64_t resetUnread = -1;
        bool endThenReset = false;     // after the last byte, end the stream in order, then reset
        bool shutAtOnce = false;       // shut the sending side as soon as the connection is taken
        std::int64_t readAfterMs = 0;  // read nothing of a push for this long after taking it
        std::int64_t resetAfter = -1;  // reset once this many bytes of the file were read; -1: never
        std::int64_t rcvbuf = 0;       // the system's receive buffer for each push (0: its default)
    };
    explicit PushReceiver(Options options, QObject* parent = nullptr);
    ~PushReceiver() override;

    // Throws std::runtime_error when the port cannot be had. Returns the port listened on.
    int listen(const QString& address, int port);

private:
    struct Push;
    void onConnection();
    void onData(Push& push);
    void refill();
    void refuse(Push& push, const QString& why);
    // With resetUnread: resets the connection once the bytes left unread have all arrived.
    void resetWhenTailArrived(Push& push);
    bool alive(const Push* push) const;
    void finish(Push& push, bool complete);

    Options m_options;
    QTcpServer* m_server;
    QTimer* m_rateTimer = nullptr;
    std::list<std::unique_ptr<Push>> m_pushes;
};

}  // namespace station
