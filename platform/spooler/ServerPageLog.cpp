#include "platform/spooler/ServerPageLog.h"

#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr const char* kResource = "/admin/log/page_log";
constexpr int kFileChecks = 3;
constexpr int kFileCheckMs = 10000;  // a log file that does not match the server's is given up after this

// The files configuration (cups-files.conf) a server on this machine was started with, from its
// command line ("-s"), where the connection is to its local socket.
std::optional<QString> serverFilesConfiguration(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0)
        return std::nullopt;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(peer.pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> args = cmdline.read(qsizetype{64} << 10).split('\0');
    for (qsizetype i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "-s")
            return QFile::decodeName(args[i + 1]);
    return std::nullopt;
}

}  // namespace

CupsPageLogRead ServerPageLog::read(const PageLogMark& mark)
{
    if (m_http.quiet())
        return {};
    if (const auto path = file()) {
        if (auto piece = readPageLogFile(*path, mark))
            return {CupsPageLogRead::Read, std::move(*piece)};
    }
    // The server sends its whole log for every GET (it takes no ranges): only when it has grown.
    if (mark.offset >= 0) {
        const Head now = head();
        if (now.status == HTTP_STATUS_OK && now.length == mark.offset) {
            PageLogPiece unchanged;
            unchanged.from = mark.offset;
            unchanged.next = mark;
            return {CupsPageLogRead::Read, unchanged};
        }
        if (now.status == HTTP_STATUS_ERROR) {
            m_http.failed();
            return {};
        }
    }
    return overHttp(mark);
}

ServerPageLog::Head ServerPageLog::head()
{
    Head head;
    head.status = m_http.request(HTTP_STATE_HEAD, kResource);
    if (head.status == HTTP_STATUS_OK) {
        http_t* http = m_http.http();
        // A log not written yet is served with no length: it is empty.
        head.length = *httpGetField(http, HTTP_FIELD_CONTENT_LENGTH) ? httpGetLength2(http) : 0;
        head.modified = httpGetDateTime(httpGetField(http, HTTP_FIELD_LAST_MODIFIED));
    }
    m_http.drop();  // whatever the server answers after it, the next request is on a new connection
    return head;
}

std::optional<QString> ServerPageLog::file()
{
    if (m_file || m_fileChecks >= kFileChecks || !m_nextFileCheck.hasExpired())
        return m_file;
    m_nextFileCheck = QDeadlineTimer(kFileCheckMs);
    const QByteArray server = cupsServer();
    if (!server.startsWith('/') && server != "localhost" && server != "127.0.0.1" && server != "::1") {
        m_fileChecks = kFileChecks;
        return std::nullopt;
    }
    // The server at the other end of the socket says where it writes: the configuration it was started with.
    http_t* http = m_http.http();
    if (const auto filesConf = http ? serverFilesConfiguration(httpGetFd(http)) : std::nullopt)
        if ((m_file = pageLogFileIn(*filesConf)))
            return m_file;
    // Else this machine's configuration, once what the server serves shows it is the same file.
    const auto path = configuredPageLogFile();
    if (!path) {
        m_fileChecks = kFileChecks;
        return std::nullopt;
    }
    const QByteArray name = QFile::encodeName(*path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || ::access(name.constData(), R_OK) != 0)
        return std::nullopt;  // not yet written (no job has ended), or not ours to read
    const Head served = head();
    // Where the server will not show its log, its own configuration is the word on where it is.
    const bool hidden = served.status == HTTP_STATUS_UNAUTHORIZED || served.status == HTTP_STATUS_FORBIDDEN;
    if (hidden || (served.status == HTTP_STATUS_OK && served.length == st.st_size && served.modified == st.st_mtime))
        m_file = path;
    else if (served.status == HTTP_STATUS_OK)
        ++m_fileChecks;  // another file, or one written to between the two looks
    else
        m_nextFileCheck = QDeadlineTimer();  // no answer: looked at again at the next read
    return m_file;
}

CupsPageLogRead ServerPageLog::overHttp(const PageLogMark& mark)
{
    PageLogTaker taker(mark);
    const http_status_t status =
        m_http.get(kResource, [&](const char* data, std::size_t size) { return taker.feed(data, size); });
    if (status != HTTP_STATUS_OK)
        m_http.drop();  // cupsd closes the connection after an error answer
    switch (status) {
    case HTTP_STATUS_OK:
    case HTTP_STATUS_NOT_FOUND:  // no job has ended yet
        return {CupsPageLogRead::Read, taker.finish()};
    case HTTP_STATUS_UNAUTHORIZED:
    case HTTP_STATUS_FORBIDDEN:
        return {CupsPageLogRead::Refused, {}};
    default:
        m_http.failed();
        return {};
    }
}

}  // namespace platform
