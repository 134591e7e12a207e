/*
 * Runs a small HTTP server on the loopback address that takes one connection and answers it as a
 * Reply describes, including cut, slow, endless or oddly framed replies. The constructor binds the
 * port and starts a thread; run() accepts the client, and serve() reads the request, sends the
 * header and then the body piece by piece through sendAll(). Those steps wait in short slices that
 * watch m_stop, so the destructor can end the thread. What the test reads meanwhile is the
 * request, under a mutex, and the counters and flags that the thread sets.
 */
#include "FramedBodyServer.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <functional>
#include <mutex>

namespace {

constexpr qint64 BlockBytes = qint64{64} * 1024;
// A client that neither reads nor closes for this long is given up on.
constexpr int StallMs = 20000;

// Guards m_request, which the server thread writes while a test may be reading it. One mutex
// serves all instances.
std::mutex requestMutex;

// The body before coding, block by block; an empty block once it is all given.
class Body {
public:
    // Given bytes win; the generated length counts only when there are none.
    Body(const QByteArray& bytes, qint64 generated) : m_bytes(bytes), m_left(bytes.isEmpty() ? generated : bytes.size())
    {
    }
    // Hands out at most 64 KiB per call. A generated body of 153600 bytes comes as 65536, 65536
    // and 22528, and after that as empty blocks.
    QByteArray next()
    {
        // One block shared by every generated piece, so that the server's own memory stays flat.
        static const QByteArray block(BlockBytes, 'A');
        const qint64 size = std::min(m_left, BlockBytes);
        // Meaningful only for given bytes; for a generated body m_bytes is empty and the offset
        // goes unused.
        const qint64 at = m_bytes.size() - m_left;
        m_left -= size;
        if (!m_bytes.isEmpty())
            return m_bytes.mid(at, size);
        return size == BlockBytes ? block : block.first(size);
    }
    bool done() const { return m_left == 0; }
    qint64 left() const { return m_left; }

private:
    QByteArray m_bytes;
    qint64 m_left;
};

// The whole body coded at once: even 64 MiB of "A" codes into a few KiB.
QByteArray coded(Body body, FramedBodyServer::Coding coding)
{
    using Coding = FramedBodyServer::Coding;
    // zlib picks the wrapper by this number: 16 added asks for gzip, a negative value for raw
    // deflate, and plain 15 for the zlib format.
    const int windowBits = coding == Coding::Gzip ? 15 + 16 : coding == Coding::RawDeflate ? -15 : 15;
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray out;
    std::array<char, 16384> buffer{};
    bool last = false;
    while (!last) {
        const QByteArray in = body.next();
        // Asked after next(), so the last block itself goes in with Z_FINISH. An empty body still
        // makes one pass and gives a complete, empty stream.
        last = body.done();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        // A buffer filled to the end may mean that more output is waiting, so the input is
        // finished only when room is left over.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// Waits in slices of 100 ms so that a stop is soon noticed. True can also mean an error or a
// hang-up, which poll reports unasked; the send or recv that follows finds out which.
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

// A reset drops what is still unsent: the body given goes out first.
void resetOnClose(int fd, const std::atomic<bool>& stop)
{
    QElapsedTimer waited;
    waited.start();
    int unsent = 0;
    while (!stop && waited.elapsed() < StallMs && ioctl(fd, SIOCOUTQ, &unsent) == 0 && unsent > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Lingering for zero seconds makes the close() in run() send a reset instead of an orderly
    // end.
    const linger abortive{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
}

}  // namespace

FramedBodyServer::FramedBodyServer(Framing framing, qint64 generatedBytes, Coding coding)
    : FramedBodyServer(Reply{.framing = framing, .coding = coding, .generatedBytes = generatedBytes})
{
}

FramedBodyServer::FramedBodyServer(Reply reply) : m_reply(std::move(reply))
{
    // The port is left at 0, so the system picks a free one and getsockname() reads it back. The
    // socket already listens when the constructor returns, so a client can connect at once.
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(m_listener, 1) == 0 &&
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
    // Started last, since the thread uses the reply, the listener and the port set up above.
    m_thread = std::thread([this] {
        run();
        m_finished = true;
    });
}

// The order matters: the flag lets the waits end, the join makes sure that the thread is done with
// the listener, and only then is it closed.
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

// Returns a copy taken under the lock; it is empty until the server has finished reading the
// request.
QByteArray FramedBodyServer::request() const
{
    const std::lock_guard lock(requestMutex);
    return m_request;
}

// Sends everything or returns false: on a stop, on a client that stalls, or on a send error. Only
// the error sets m_clientWent, so a stalled client is not taken for one that left.
bool FramedBodyServer::sendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (!waitFor(fd, POLLOUT, m_stop, StallMs))
            return false;
        // MSG_NOSIGNAL turns a broken connection into an error instead of a SIGPIPE that would
        // kill the test. MSG_DONTWAIT keeps a large piece from blocking past a stop; a partial
        // send just moves `done` on.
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
    // Port 0 means that the listener could not be set up, so there is nobody to wait for.
    if (m_port == 0 || !waitFor(m_listener, POLLIN, m_stop, StallMs))
        return;
    const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    serve(fd);
    close(fd);
}

void FramedBodyServer::serve(int fd)
{
    // The request: its header and the few bytes of its form.
    QByteArray request;
    std::array<char, 4096> buffer{};
    // Reading ends at the blank line after the header, at 64 KiB, when the client closes or when
    // it stalls; what was read so far is kept.
    while (!request.contains("\r\n\r\n") && request.size() < 65536 && waitFor(fd, POLLIN, m_stop, StallMs)) {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n <= 0)
            break;
        request.append(buffer.data(), n);
    }
    {
        const std::lock_guard lock(requestMutex);
        m_request = request;
    }

    const Reply& r = m_reply;
    if (r.interimFlood) {
        const QByteArray interim = QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n").repeated(1000);
        // Interim replies go out until the client leaves, stalls or the server is stopped; a final
        // reply never follows.
        while (sendAll(fd, interim)) {
        }
        return;
    }

    // The body as it goes out, coded when told, piece by piece.
    Body plain(r.body, r.generatedBytes);
    // coded() works on a copy, so `plain` is still whole here.
    Body codedBody(r.coding == Coding::Identity ? QByteArray() : coded(plain, r.coding), 0);
    Body& body = r.coding == Coding::Identity ? plain : codedBody;
    // Taken before the first next(), which lowers it. This is the length after coding, the one the
    // framing has to announce.
    const qint64 codedBytes = body.left();

    QByteArray header = r.beforeReply + r.statusLine + "\r\nContent-Type: text/plain\r\n";
    if (r.padHeaderBytes > 0) {
        if (!sendAll(fd, header + "X-Pad: "))
            return;
        header.clear();
        const QByteArray pad(BlockBytes, 'p');
        // The header value goes out in blocks, so its size costs no memory: 100000 bytes are sent
        // as 65536 and 34464.
        for (qint64 left = r.padHeaderBytes; left > 0; left -= BlockBytes)
            if (!sendAll(fd, pad.first(std::min(left, BlockBytes))))
                return;
        header += "\r\n";
    }
    if (r.coding == Coding::Gzip)
        header += "Content-Encoding: gzip\r\n";
    else if (r.coding != Coding::Identity)
        header += "Content-Encoding: deflate\r\n";
    switch (r.framing) {
    case Framing::ContentLength:
        header += "Content-Length: " + QByteArray::number(codedBytes) + "\r\n";
        break;
    case Framing::Chunked:
    case Framing::OneChunk:
        header += "Transfer-Encoding: chunked\r\n";
        break;
    // No length is given: the close in run() marks the end of the body.
    case Framing::CloseDelimited:
        header += "Connection: close\r\n";
        break;
    }
    bool whole = sendAll(fd, header + r.header + "\r\n");
    // Taken off again after the body, so that m_sent ends up counting the body with its chunk
    // framing but not the header.
    const qint64 headerBytes = m_sent;
    const bool chunked = r.framing == Framing::Chunked || r.framing == Framing::OneChunk;
    if (whole && r.extensionFlood) {
        const QByteArray extension(BlockBytes, 'a');
        // The size line never reaches its line end. The loop stops only when a send fails, and
        // `whole` is then false, which skips the steps below.
        whole = sendAll(fd, "10;x=");
        while (whole)
            whole = sendAll(fd, extension);
    }
    // The one chunk announces the whole body in hexadecimal, 153600 bytes as 25800, though the
    // data still goes out in blocks.
    if (whole && r.framing == Framing::OneChunk)
        whole = sendAll(fd, QByteArray::number(codedBytes, 16) + r.chunkExtension + "\r\n");

    // Body bytes, cut where told; false once the connection is to end.
    qint64 given = 0;
    // cutAfter counts body bytes after coding, and a negative value means no cut. With 100000, the
    // first block of 65536 goes out whole and the second is shortened to 34464; then false ends
    // the loop.
    const auto give = [&](const QByteArray& piece) {
        const bool cut = r.cutAfter >= 0 && given + piece.size() >= r.cutAfter;
        const QByteArray part = cut ? piece.first(r.cutAfter - given) : piece;
        given += part.size();
        // One byte per send with a pause after each; m_stop is looked at before each byte, so a
        // long trickle can still be ended.
        if (r.trickleMs > 0) {
            for (const char byte : part) {
                if (m_stop || !sendAll(fd, QByteArray(1, byte)))
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(r.trickleMs));
            }
        } else if (!sendAll(fd, part)) {
            return false;
        }
        return !cut;
    };
    while (whole && !body.done()) {
        const QByteArray piece = body.next();
        // The size is that of the full piece even when give() cuts it short, so the client sees a
        // chunk that breaks off.
        if (r.framing == Framing::Chunked)
            whole = sendAll(fd, QByteArray::number(piece.size(), 16) + r.chunkExtension + "\r\n");
        whole = whole && give(piece);
        if (whole && r.framing == Framing::Chunked)
            whole = sendAll(fd, "\r\n");
    }
    if (whole && r.framing == Framing::OneChunk)
        whole = sendAll(fd, "\r\n");
    if (whole && chunked && r.trailerFlood) {
        const QByteArray lines = QByteArrayLiteral("X-T: aaaaaaaaaaaaaaaa\r\n").repeated(1000);
        // The closing zero chunk is followed by trailer lines without the blank line that would
        // end them.
        whole = sendAll(fd, "0" + r.chunkExtension + "\r\n" + r.trailer);
        while (whole)
            whole = sendAll(fd, lines);
    }
    if (whole && chunked)
        whole = sendAll(fd, "0" + r.chunkExtension + "\r\n" + r.trailer + "\r\n");
    m_sent -= headerBytes;

    // A cut reply ends here without waiting for the client: the close in run() follows, as a reset
    // when resetAtCut asked for one.
    if (r.cutAfter >= 0 && given >= r.cutAfter) {
        if (r.resetAtCut)
            resetOnClose(fd, m_stop);
        return;
    }
    // A reply sent whole: the client still has to go (a close-delimited one has ended already).
    if (whole && r.framing != Framing::CloseDelimited && waitFor(fd, POLLIN, m_stop, StallMs) &&
        recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT) <= 0)
        m_clientWent = true;
}
