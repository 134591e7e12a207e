/*
 * Encodes one IPP request into a ready HTTP message and sends those same bytes over a kept
 * connection whenever the listed job ids are wanted. The constructor builds the message and
 * decides whether this route can be used; jobIds() runs one exchange() and judges its failure.
 * exchange() connects when needed, writes, reads a head and a body of the announced length, and
 * decodes the body from memory. A failed exchange closes the connection, so the next one starts
 * afresh.
 */
#include "platform/spooler/IppIdsProbe.h"

#include "platform/spooler/CupsConnection.h"
#include "platform/spooler/IppAnswers.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>

namespace platform {
namespace {

ssize_t appendTo(void* context, ipp_uchar_t* data, size_t bytes)
{
    static_cast<QByteArray*>(context)->append(reinterpret_cast<const char*>(data), qsizetype(bytes));
    return ssize_t(bytes);
}

struct Reader {
    const char* data;
    size_t left;
};

// Copies at most what is left and returns 0 at the end, so a body cut short makes ippReadIO() fail
// instead of reading past the buffer.
ssize_t readFrom(void* context, ipp_uchar_t* buffer, size_t bytes)
{
    auto* reader = static_cast<Reader*>(context);
    const size_t n = std::min(bytes, reader->left);
    std::memcpy(buffer, reader->data, n);
    reader->data += n;
    reader->left -= n;
    return ssize_t(n);
}

}  // namespace

IppIdsProbe::IppIdsProbe(ipp_t* request)
{
    ippSetState(request, IPP_STATE_IDLE);
    QByteArray body;
    if (ippWriteIO(&body, appendTo, 1, nullptr, request) != IPP_STATE_DATA)
        return;
    const QByteArray server = cupsServer();
    QByteArray host = server.startsWith('/') ? QByteArrayLiteral("localhost") : server;
    if (!server.startsWith('/')) {
        // An IPv6 literal needs brackets to keep its colons apart from the port's: ::1 with port
        // 631 becomes [::1]:631.
        if (host.contains(':') && !host.startsWith('['))
            host = '[' + host + ']';
        host += ':' + QByteArray::number(ippPort());
    }
    m_message = "POST / HTTP/1.1\r\nHost: " + host +
                "\r\nContent-Type: application/ipp\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                body;
    // Only where nothing is encrypted: the bytes go to the socket as they are.
    m_usable = cupsEncryption() != HTTP_ENCRYPTION_REQUIRED && cupsEncryption() != HTTP_ENCRYPTION_ALWAYS;
}

IppIdsProbe::~IppIdsProbe()
{
    close();
}

std::optional<std::vector<int>> IppIdsProbe::jobIds(bool* unreachable)
{
    if (!m_usable)
        return std::nullopt;
    auto answer = exchange(unreachable);
    if (!answer && m_silent)
        *unreachable = true;  // no answer in time: asking again at once would only wait again
    if (!answer) {
        close();
        // Only failures in a row count, as a success sets the count back to 0; the third turns the
        // probe off for the object's life. An unreachable server is not counted.
        if (!*unreachable && ++m_failures >= kMaxFailures)
            m_usable = false;  // a server this exchange does not suit
        return std::nullopt;
    }
    m_failures = 0;
    return answer;
}

void IppIdsProbe::close()
{
    if (m_http)
        httpClose(m_http);
    m_http = nullptr;
}

std::optional<std::vector<int>> IppIdsProbe::exchange(bool* unreachable)
{
    if (!m_http)
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                              CupsConnection::kConnectMs, nullptr);
    if (!m_http) {
        *unreachable = true;
        return std::nullopt;
    }
    const int fd = httpGetFd(m_http);
    for (qsizetype sent = 0; sent < m_message.size();) {
        // A send may take only part of the message, so the loop goes on from there; MSG_NOSIGNAL
        // turns a connection the server has closed into an error here instead of a SIGPIPE.
        const ssize_t n = ::send(fd, m_message.constData() + sent, size_t(m_message.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return std::nullopt;
        sent += n;
    }

    // The head, then as many bytes as it announces.
    QByteArray in;
    qsizetype headEnd = -1;
    qsizetype length = -1;
    // One deadline for the whole answer: each poll() gets only the time that remains, so a server
    // sending byte by byte cannot stretch it.
    const QDeadlineTimer deadline(qint64(CupsConnection::kAnswerSeconds * 1000));
    m_silent = false;
    while (headEnd < 0 || in.size() < headEnd + length) {
        pollfd p{fd, POLLIN, 0};
        if (deadline.hasExpired() || ::poll(&p, 1, int(deadline.remainingTime())) <= 0) {
            m_silent = true;
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return std::nullopt;
        in.append(buffer, n);
        if (headEnd < 0 && (headEnd = in.indexOf("\r\n\r\n")) >= 0) {
            headEnd += 4;
            const QByteArray head = in.left(headEnd).toLower();
            if (!head.startsWith("http/1.1 200 ") || head.contains("transfer-encoding:") ||
                head.contains("connection: close"))
                return std::nullopt;
            const qsizetype at = head.indexOf("\r\ncontent-length:");
            if (at < 0)
                return std::nullopt;
            bool ok = false;
            // The 17 is the length of the searched text with its leading line break. With at = 40
            // and the value 123 after one space, the next carriage return is at 61, so 61 - 40 -
            // 17 = 4 characters are taken and trimmed to 123.
            length = head.mid(at + 17, head.indexOf('\r', at + 2) - at - 17).trimmed().toLongLong(&ok);
            if (!ok || length < 0 || length > kMaxAnswer)
                return std::nullopt;
        }
        if (headEnd < 0 && in.size() > kMaxHead)
            return std::nullopt;  // no head a server answering this writes: not worth reading on
    }
    if (in.size() != headEnd + length)
        return std::nullopt;  // more than was asked for: the connection is out of step

    Reader reader{in.constData() + headEnd, size_t(length)};
    const Ipp answer(ippNew());
    if (ippReadIO(&reader, readFrom, 1, nullptr, answer.get()) != IPP_STATE_DATA ||
        ippGetStatusCode(answer.get()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return std::nullopt;
    // An empty list is a full answer, no job listed, unlike nullopt.
    return jobIdsOf(answer.get());
}

}  // namespace platform
