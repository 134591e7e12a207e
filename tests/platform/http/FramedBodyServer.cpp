#include "FramedBodyServer.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <functional>

namespace {

constexpr qint64 BlockBytes = qint64{64} * 1024;
// A client that neither reads nor closes for this long is given up on.
constexpr int StallMs = 20000;

QByteArray chunk(const QByteArray& data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

// gzip, fed block by block; each block is flushed so that the client can decode it at once.
class GzipStream {
public:
    GzipStream() { deflateInit2(&m_z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY); }
    ~GzipStream() { deflateEnd(&m_z); }
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    QByteArray feed(const QByteArray& in, bool last)
    {
        QByteArray out;
        std::array<char, 16384> buffer{};
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        m_z.avail_in = static_cast<uInt>(in.size());
        do {
            m_z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            m_z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&m_z, last ? Z_FINISH : Z_SYNC_FLUSH);
            out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - m_z.avail_out));
        } while (m_z.avail_out == 0);
        return out;
    }

private:
    z_stream m_z{};
};

// The decoded body block by block; an empty block once it is all given.
class Body {
public:
    explicit Body(qint64 bytes) : m_left(bytes) {}
    QByteArray next()
    {
        // One block shared by every piece, so that the server's own memory stays flat.
        static const QByteArray block(BlockBytes, 'A');
        const qint64 size = std::min(m_left, BlockBytes);
        m_left -= size;
        return size == BlockBytes ? block : block.first(size);
    }
    bool done() const { return m_left == 0; }
    qint64 left() const { return m_left; }

private:
    qint64 m_left;
};

QByteArray gzipped(qint64 bytes)
{
    Body body(bytes);
    GzipStream gzip;
    QByteArray out;
    while (!body.done())
        out += gzip.feed(body.next(), false);
    return out + gzip.feed({}, true);
}

bool waitFor(int fd, short events, const std::atomic<bool>& stop, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!stop && waited.elapsed() < ms) {
        pollfd p{fd, events, 0};
        if (poll(&p, 1, 100) > 0)
            return true;
    }
    return false;
}

}  // namespace

FramedBodyServer::FramedBodyServer(Framing framing, qint64 bodyBytes) : m_framing(framing), m_bodyBytes(bodyBytes)
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(m_listener, 1) == 0 &&
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] {
        run();
        m_finished = true;
    });
}

FramedBodyServer::~FramedBodyServer()
{
    m_stop = true;
    m_thread.join();
    close(m_listener);
}

QUrl FramedBodyServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/news/na.php").arg(m_port));
}

bool FramedBodyServer::sendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (!waitFor(fd, POLLOUT, m_stop, StallMs))
            return false;
        const ssize_t n = send(fd, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n < 0) {
            m_clientWent = true;
            return false;
        }
        done += n;
        m_sent += n;
    }
    return true;
}

void FramedBodyServer::run()
{
    if (m_port == 0 || !waitFor(m_listener, POLLIN, m_stop, StallMs))
        return;
    const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;

    // The request: its header and the few bytes of its form.
    QByteArray request;
    std::array<char, 4096> buffer{};
    while (!request.contains("\r\n\r\n") && request.size() < 65536 && waitFor(fd, POLLIN, m_stop, StallMs)) {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n <= 0)
            break;
        request.append(buffer.data(), n);
    }

    Body body(m_bodyBytes);
    GzipStream gzip;
    QByteArray header = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    std::function<QByteArray()> next;
    switch (m_framing) {
    case Framing::ContentLength:
        header += "Content-Length: " + QByteArray::number(m_bodyBytes) + "\r\n";
        next = [&] { return body.next(); };
        break;
    case Framing::Chunked:
        header += "Transfer-Encoding: chunked\r\n";
        // Size line, data and line end go out one by one: the shared block is sent as it is.
        next = [&, step = 0, ended = false]() mutable -> QByteArray {
            step = (step + 1) % 3;
            if (step == 2)
                return body.next();
            if (step == 0)
                return QByteArrayLiteral("\r\n");
            if (!body.done())
                return QByteArray::number(std::min(body.left(), BlockBytes), 16) + "\r\n";
            return std::exchange(ended, true) ? QByteArray() : QByteArrayLiteral("0\r\n\r\n");
        };
        break;
    case Framing::OneChunk:
        header += "Transfer-Encoding: chunked\r\n";
        next = [&, started = false, ended = false]() mutable -> QByteArray {
            if (!std::exchange(started, true))
                return QByteArray::number(m_bodyBytes, 16) + "\r\n";
            if (!body.done())
                return body.next();
            return std::exchange(ended, true) ? QByteArray() : QByteArray("\r\n0\r\n\r\n");
        };
        break;
    case Framing::CloseDelimited:
        header += "Connection: close\r\n";
        next = [&] { return body.next(); };
        break;
    case Framing::GzipLength: {
        const QByteArray compressed = gzipped(m_bodyBytes);
        header += "Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(compressed.size()) + "\r\n";
        next = [compressed, given = false]() mutable { return std::exchange(given, true) ? QByteArray() : compressed; };
        break;
    }
    case Framing::GzipChunked:
        header += "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n";
        next = [&, ended = false]() mutable -> QByteArray {
            if (!body.done())
                return chunk(gzip.feed(body.next(), false));
            return std::exchange(ended, true) ? QByteArray() : chunk(gzip.feed({}, true)) + "0\r\n\r\n";
        };
        break;
    }

    bool whole = sendAll(fd, header + "\r\n");
    const qint64 headerBytes = m_sent;
    while (whole) {
        const QByteArray piece = next();
        if (piece.isEmpty())
            break;
        whole = sendAll(fd, piece);
    }
    m_sent -= headerBytes;

    // A body sent whole: the client still has to go (a close-delimited one has ended already).
    if (whole && m_framing != Framing::CloseDelimited && waitFor(fd, POLLIN, m_stop, StallMs) &&
        recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT) <= 0)
        m_clientWent = true;
    close(fd);
}
