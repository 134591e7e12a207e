/*
 * Accepts TCP connections, reads a short text header from each and writes the announced number of
 * bytes to a file that appears only once it is complete. Each connection has one Push record, kept
 * in m_pushes from onConnection() until finish() removes it. Data goes through onData(), called on
 * readyRead, by the rate timer, after a read delay and at a disconnect. The ended flag keeps an
 * end from being reported twice, and resets and refusals reach finish() through the disconnected
 * signal. Since onData() can destroy the record, callers must return or look it up again
 * afterwards.
 */
#include "tools/station/PushReceiver.h"

#include "platform/win/CodePage.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <stdexcept>

namespace station {
namespace {

// A header longer than this is no header.
constexpr qsizetype kMaxHeader = qsizetype{64} * 1024;

void report(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// Ends the connection with a reset rather than in order, whatever is left unread.
void resetConnection(QTcpSocket* socket)
{
    const linger now{1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    // abort() emits disconnected at once. While that signal is still connected, finish() then
    // destroys the Push, so callers must not touch it after this call.
    socket->abort();
}

// Bytes that have arrived and wait to be read, in the socket and in the system's buffer.
std::int64_t arrivedUnread(QTcpSocket* socket)
{
    int queued = 0;
    if (::ioctl(int(socket->socketDescriptor()), FIONREAD, &queued) != 0)
        queued = 0;
    return socket->bytesAvailable() + queued;
}

}  // namespace

std::optional<PushHeader> parsePushHeader(const QByteArray& data)
{
    const qsizetype comma = data.indexOf(',');
    const qsizetype colon = comma < 0 ? -1 : data.indexOf(':', comma);
    if (colon < 0) {
        if (data.size() > kMaxHeader)
            throw std::runtime_error("no header within the first 64 KiB");
        return std::nullopt;
    }
    PushHeader h;
    const QByteArray digits = data.left(comma);
    bool ok = !digits.isEmpty();
    // toLongLong() would also take a sign or leading spaces, so the characters are checked first,
    // which keeps the size from being negative. A number too large for 64 bits clears ok in the
    // conversion and is refused as well.
    for (char c : digits)
        ok = ok && c >= '0' && c <= '9';
    h.size = ok ? digits.toLongLong(&ok) : 0;
    if (!ok)
        throw std::runtime_error("the size is not a number: " + digits.left(40).toStdString());
    // The destination had its ":" turned into "*"; a Windows file name holds no "<" or ">".
    const QByteArray rest = data.mid(comma + 1, colon - comma - 1);
    const qsizetype sep = rest.lastIndexOf("<>");
    if (sep < 0)
        throw std::runtime_error("no \"<>\" between destination and name");
    h.dest = rest.left(sep);
    h.name = rest.mid(sep + 2);
    h.length = colon + 1;
    return h;
}

QString storedName(const QByteArray& name)
{
    QString text = platform::fromAnsi(name);
    // Both separators count. With neither, both searches give -1 and the whole name is kept;
    // "a/b.txt" gives "b.txt" and "a/" gives an empty name.
    const qsizetype cut = std::max(text.lastIndexOf(u'\\'), text.lastIndexOf(u'/'));
    text = text.mid(cut + 1);
    if (text == u"." || text == u"..")
        return QString();
    return text;
}

// State of one connection. The socket is not owned here: finish() closes it and schedules its
// deletion. The file is null with discard, before the header and after the end; destroying it
// without a commit drops what was written.
struct PushReceiver::Push {
    QTcpSocket* socket = nullptr;
    QByteArray head;
    std::optional<PushHeader> header;
    QString name;
    std::unique_ptr<QSaveFile> file;
    std::int64_t received = 0;
    // Set once the outcome is settled; the record may live on, for keepOpen or until disconnected
    // arrives.
    bool ended = false;
    std::int64_t budget = 0;  // bytes it may still read before the next refill, with a rate
    std::int64_t reads = 0;
    bool holding = false;  // readAfterMs not over yet
};

namespace {
constexpr int kRefillsPerSecond = 10;
}

PushReceiver::PushReceiver(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &PushReceiver::onConnection);
    if (m_options.rateKib > 0) {
        m_rateTimer = new QTimer(this);
        connect(m_rateTimer, &QTimer::timeout, this, &PushReceiver::refill);
        m_rateTimer->start(1000 / kRefillsPerSecond);
    }
}

// Each tick sets the budget anew, so unused bytes do not pile up: 100 KiB a second gives 100 *
// 1024 / 10 = 10240 bytes per tick. onData() is called from here because readyRead is not repeated
// for bytes already buffered.
void PushReceiver::refill()
{
    // onData() may remove its push from m_pushes, so the second loop runs over a copy of the
    // pointers and looks each one up before use.
    std::vector<Push*> current;
    for (const auto& p : m_pushes) {
        p->budget = m_options.rateKib * 1024 / kRefillsPerSecond;
        current.push_back(p.get());
    }
    for (Push* p : current) {
        const bool alive = std::any_of(m_pushes.begin(), m_pushes.end(), [p](const auto& q) { return q.get() == p; });
        if (alive && p->socket->bytesAvailable() > 0)
            onData(*p);
    }
}

PushReceiver::~PushReceiver() = default;

int PushReceiver::listen(const QString& address, int port)
{
    const QHostAddress host = address == u"any" ? QHostAddress(QHostAddress::Any) : QHostAddress(address);
    if (host.isNull())
        throw std::runtime_error("not an address: " + address.toStdString());
    if (!m_server->listen(host, static_cast<quint16>(port)))
        throw std::runtime_error(m_server->errorString().toStdString());
    // Taken over by every connection it accepts; the window it offers follows from it.
    if (m_options.rcvbuf > 0) {
        const int size = static_cast<int>(m_options.rcvbuf);
        ::setsockopt(int(m_server->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    return m_server->serverPort();
}

void PushReceiver::onConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // The list holds unique_ptr, so a Push keeps its address while others come and go, and the
        // lambdas below can capture it.
        auto& push = *m_pushes.emplace_back(std::make_unique<Push>());
        push.socket = socket;
        if (m_options.rateKib > 0 || m_options.resetUnread >= 0 || m_options.readAfterMs > 0)
            socket->setReadBufferSize(qint64{64} * 1024);  // the rest waits in the system's buffers
        if (m_options.rcvbuf > 0) {
            socket->setReadBufferSize(std::min<qint64>(m_options.rcvbuf, qint64{64} * 1024));
        } else if (m_options.resetUnread > 0) {
            // The tail left unread must all fit in the system's buffer, however little the
            // buffer has grown on a busy machine, or the sender could never hand it over.
            const int room = static_cast<int>(std::min<std::int64_t>(4 * m_options.resetUnread + 262144, 64 << 20));
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        }
        if (m_options.shutAtOnce)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
        if (m_options.readAfterMs > 0) {
            push.holding = true;
            // finish() cuts the socket's signals but not this timer, so it has to check that the
            // push still exists. onData() is then called by hand because readyRead signals during
            // the wait were ignored.
            QTimer::singleShot(m_options.readAfterMs, this, [this, p = &push] {
                if (!alive(p))
                    return;
                p->holding = false;
                onData(*p);
            });
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, &push] { onData(push); });
        connect(socket, &QTcpSocket::disconnected, this, [this, &push] {
            // What the socket still holds came before the close: take it first, whatever the rate.
            if (!push.ended && push.socket->bytesAvailable() > 0) {
                push.budget = push.socket->bytesAvailable();
                onData(push);
                if (std::none_of(m_pushes.begin(), m_pushes.end(), [&](const auto& p) { return p.get() == &push; }))
                    return;
            }
            finish(push, false);
        });
    }
}

bool PushReceiver::alive(const Push* push) const
{
    return std::any_of(m_pushes.begin(), m_pushes.end(), [push](const auto& p) { return p.get() == push; });
}

void PushReceiver::resetWhenTailArrived(Push& push)
{
    // Worked out from received rather than from the option, since the first read, made before the
    // size was known, may have taken part of the tail.
    const std::int64_t tail = push.header->size - push.received;
    // The tail stays in the buffers and is not read, so its arrival is polled every 5 ms instead
    // of awaited through readyRead. A tail of 0 passes at once.
    if (arrivedUnread(push.socket) < tail) {
        QTimer::singleShot(5, this, [this, p = &push] {
            if (alive(p) && !p->ended)
                resetWhenTailArrived(*p);
        });
        return;
    }
    report(QStringLiteral("reset %1 with %2 of %3 bytes unread").arg(push.name).arg(tail).arg(push.header->size));
    push.ended = true;
    push.file.reset();
    if (m_options.once)
        QCoreApplication::exit(1);
    resetConnection(push.socket);  // its disconnected signal lets finish() clean up
}

void PushReceiver::onData(Push& push)
{
    if (push.holding || (push.ended && m_options.resetUnread >= 0))
        return;
    qint64 most = m_options.rateKib > 0 ? push.budget : push.socket->bytesAvailable();
    // Stops short of the tail: with size 1000, resetUnread 100 and 600 received, at most 300 bytes
    // are read. At 0 the read returns nothing and the method ends.
    if (m_options.resetUnread >= 0 && push.header)
        most = std::min(most, std::max<qint64>(0, push.header->size - m_options.resetUnread - push.received));
    QByteArray block = push.socket->read(most);
    push.budget -= block.size();
    if (block.isEmpty())
        return;
    // A client program that answers while it receives, which the sender must never mind.
    if (m_options.talkEvery > 0 && ++push.reads % m_options.talkEvery == 0)
        push.socket->write("?", 1);
    if (push.ended)
        return;  // whatever follows the announced bytes is not part of the file
    if (!push.header) {
        push.head += block;
        try {
            push.header = parsePushHeader(push.head);
        } catch (const std::exception& e) {
            refuse(push, QStringLiteral("refused: %1").arg(QString::fromStdString(e.what())));
            return;
        }
        if (!push.header)
            return;
        // What follows the header in the same block is the first content. It may be empty and the
        // code still runs on, so a file of size 0 is stored without waiting for more data.
        block = push.head.mid(push.header->length);
        push.head.clear();
        push.name = storedName(push.header->name);
        if (!m_options.discard) {
            if (push.name.isEmpty()) {
                refuse(push, QStringLiteral("refused: no file name"));
                return;
            }
            push.file = std::make_unique<QSaveFile>(QDir(m_options.folder).filePath(push.name));
            if (!push.file->open(QIODevice::WriteOnly)) {
                refuse(push, QStringLiteral("refused: %1: %2").arg(push.name, push.file->errorString()));
                return;
            }
        }
    }
    const std::int64_t due = push.header->size - push.received;
    if (block.size() > due)
        block.truncate(due);
    if (push.file && push.file->write(block) != block.size()) {
        refuse(push, QStringLiteral("refused: %1: %2").arg(push.name, push.file->errorString()));
        return;
    }
    push.received += block.size();
    // Checked after a whole block, so received may already be past resetAfter; the report gives
    // the real count.
    if (m_options.resetAfter >= 0 && push.received >= m_options.resetAfter && push.received < push.header->size) {
        report(QStringLiteral("reset %1 after %2 of %3 bytes").arg(push.name).arg(push.received).arg(push.header->size));
        push.ended = true;
        push.file.reset();
        if (m_options.once)
            QCoreApplication::exit(1);
        resetConnection(push.socket);
        return;
    }
    if (m_options.resetUnread >= 0 && push.received >= push.header->size - m_options.resetUnread)
        resetWhenTailArrived(push);
    else if (push.received >= push.header->size)
        finish(push, true);
}

// Callers must return at once: abort() leads to finish(), which destroys the push.
void PushReceiver::refuse(Push& push, const QString& why)
{
    report(why);
    push.ended = true;
    push.file.reset();
    if (m_options.once)
        QCoreApplication::exit(1);
    push.socket->abort();  // its disconnected signal lets finish() clean up
}

void PushReceiver::finish(Push& push, bool complete)
{
    // A later call for the same push, after keepOpen, a refusal or a reset, skips this block and
    // only cleans up.
    if (!push.ended) {
        push.ended = true;
        if (complete && push.file && !push.file->commit())
            complete = false;
        if (push.header && complete)
            report(QStringLiteral("stored %1 %2 bytes dest=%3")
                       .arg(push.name)
                       .arg(push.header->size)
                       .arg(platform::fromAnsi(push.header->dest)));
        else if (push.header)
            report(
                QStringLiteral("incomplete %1 %2 of %3 bytes").arg(push.name).arg(push.received).arg(push.header->size));
        else
            report(QStringLiteral("incomplete: the connection ended before a header"));
        push.file.reset();  // an uncommitted file is discarded
        if (m_options.once)
            QCoreApplication::exit(complete ? 0 : 1);
    }
    // The record stays so that onData() can drain further bytes; the sender's close brings
    // finish() back with complete false, which gets past this test.
    if (complete && m_options.keepOpen && push.socket->state() == QAbstractSocket::ConnectedState)
        return;
    // Let the sender see the end; the record goes with its socket.
    QTcpSocket* socket = push.socket;
    // Must come before the close, or a disconnected signal could call finish() again for a push
    // that is being removed.
    disconnect(socket, nullptr, this, nullptr);
    if (complete && m_options.endThenReset && socket->state() == QAbstractSocket::ConnectedState) {
        ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
        QTimer::singleShot(100, socket, [socket] {
            resetConnection(socket);
            socket->deleteLater();
        });
    } else {
        socket->disconnectFromHost();
        socket->deleteLater();
    }
    m_pushes.remove_if([&](const auto& p) { return p.get() == &push; });
}

}  // namespace station
