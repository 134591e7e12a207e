// The print server's side of the spooler: IPP requests through libcups.
#include "platform/spooler/CupsJobs.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cups/cups.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A server that stops answering fails the poll instead of stalling it, and is left alone for a
// moment after, so that the program's other timers (its end check) still run about on time.
constexpr int kConnectMs = 500;
constexpr double kAnswerSeconds = 0.5;
constexpr int kQuietMs = 1000;
constexpr const char* kPageLogResource = "/admin/log/page_log";
constexpr int kPageLogFileChecks = 3;
constexpr int kLogFileCheckMs = 10000;  // a log file that does not match the server's is given up after this
constexpr qsizetype kMaxConfiguration = qsizetype{1} << 20;

constexpr std::array kJobAttributes = {
    "job-id",           "job-printer-uri",    "job-originating-host-name", "job-name",
    "copies",           "job-state",          "job-state-reasons",         "job-impressions-completed",
    "time-at-creation", "time-at-processing", "time-at-completed",
};
// What changes a job's listing, and a printer that comes after start.
constexpr std::array kEvents = {"job-created", "job-state-changed", "job-progress", "job-completed", "printer-added"};

QString textOf(ipp_attribute_t* attr)
{
    const char* s = ippGetString(attr, 0, nullptr);
    return s ? QString::fromUtf8(s) : QString();
}

// An integer attribute; "no-value" and other out-of-band values read as absent.
std::optional<int> integerOf(ipp_attribute_t* attr)
{
    const ipp_tag_t tag = ippGetValueTag(attr);
    if (tag != IPP_TAG_INTEGER && tag != IPP_TAG_ENUM)
        return std::nullopt;
    return ippGetInteger(attr, 0);
}

void read(CupsJob& job, ipp_attribute_t* attr)
{
    const QByteArray name = ippGetName(attr);
    if (name == "job-id")
        job.id = integerOf(attr).value_or(0);
    else if (name == "job-printer-uri")
        job.printerUri = textOf(attr);
    else if (name == "job-originating-host-name")
        job.host = textOf(attr);
    else if (name == "job-name")
        job.name = textOf(attr);
    else if (name == "copies")
        job.copies = integerOf(attr);
    else if (name == "job-state")
        job.state = integerOf(attr).value_or(0);
    else if (name == "job-state-reasons")
        for (int i = 0; i < ippGetCount(attr); ++i)
            job.reasons.append(QString::fromUtf8(ippGetString(attr, i, nullptr)));
    else if (name == "job-impressions-completed")
        job.impressionsCompleted = integerOf(attr).value_or(0);
    else if (name == "time-at-creation")
        job.createdAt = integerOf(attr).value_or(0);
    else if (name == "time-at-processing")
        job.processingAt = integerOf(attr).value_or(0);
    else if (name == "time-at-completed")
        job.completedAt = integerOf(attr).value_or(0);
}

// The job ids of an answer.
std::vector<int> idsOf(ipp_t* answer)
{
    std::vector<int> ids;
    for (ipp_attribute_t* attr = ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER); attr;
         attr = ippFindNextAttribute(answer, "job-id", IPP_TAG_INTEGER))
        ids.push_back(ippGetInteger(attr, 0));
    return ids;
}

// The job groups of an answer, in order.
std::vector<CupsJob> jobsOf(ipp_t* answer)
{
    std::vector<CupsJob> jobs;
    bool inJob = false;
    for (ipp_attribute_t* attr = ippFirstAttribute(answer); attr; attr = ippNextAttribute(answer)) {
        if (ippGetGroupTag(attr) != IPP_TAG_JOB || !ippGetName(attr)) {
            inJob = false;  // a separator or another group ends the job
            continue;
        }
        if (!inJob) {
            jobs.emplace_back();
            inJob = true;
        }
        read(jobs.back(), attr);
    }
    return jobs;
}

// The events of a Get-Notifications answer, in order.
std::vector<CupsEvent> eventsOf(ipp_t* answer)
{
    std::vector<CupsEvent> events;
    bool inEvent = false;
    for (ipp_attribute_t* attr = ippFirstAttribute(answer); attr; attr = ippNextAttribute(answer)) {
        if (ippGetGroupTag(attr) != IPP_TAG_EVENT_NOTIFICATION || !ippGetName(attr)) {
            inEvent = false;
            continue;
        }
        if (!inEvent) {
            events.emplace_back();
            inEvent = true;
        }
        CupsEvent& event = events.back();
        const QByteArray name = ippGetName(attr);
        if (name == "notify-sequence-number")
            event.sequence = integerOf(attr).value_or(0);
        else if (name == "notify-subscribed-event")
            event.kind = textOf(attr);
        else if (name == "notify-job-id")
            event.jobId = integerOf(attr).value_or(0);
        else if (name == "printer-name")
            event.printerName = textOf(attr);
        else if (name == "job-name")
            event.name = textOf(attr);
        else if (name == "job-state")
            event.state = integerOf(attr).value_or(0);
        else if (name == "job-impressions-completed")
            event.impressionsCompleted = integerOf(attr).value_or(0);
        else if (name == "printer-up-time")
            event.at = integerOf(attr).value_or(0);
    }
    return events;
}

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

// A hidden program never waits at a terminal for a password.
const char* noPassword(const char*, http_t*, const char*, const char*, void*)
{
    return nullptr;
}

struct IppFree {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppFree>;

// Asked as the current user, so that the server shows the job names and hosts it shows its owner.
Ipp newRequest(ipp_op_t op)
{
    Ipp request(ippNewRequest(op));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    return request;
}

void addJobAttributes(ipp_t* request)
{
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(kJobAttributes.size()), nullptr, kJobAttributes.data());
}

// The not-completed (or the completed) jobs of every queue, with all the attributes or with their ids alone.
Ipp jobsRequest(bool idsOnly, const char* which = "not-completed")
{
    Ipp request = newRequest(IPP_OP_GET_JOBS);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, which);
    if (idsOnly)
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-id");
    else
        addJobAttributes(request.get());
    return request;
}

// The poll's own question, "is any job listed?", asked and answered by hand on a connection of its
// own: one write and one read, where libcups waits for the socket before every step; at a hundred
// requests a second those waits are most of the program's cost. Anything unexpected hands the
// question back to libcups.
class IdsProbe {
public:
    explicit IdsProbe(ipp_t* request)
    {
        ippSetState(request, IPP_STATE_IDLE);
        QByteArray body;
        if (ippWriteIO(&body, appendTo, 1, nullptr, request) != IPP_STATE_DATA)
            return;
        const QByteArray server = cupsServer();
        QByteArray host = server.startsWith('/') ? QByteArrayLiteral("localhost") : server;
        if (!server.startsWith('/')) {
            if (host.contains(':') && !host.startsWith('['))
                host = '[' + host + ']';
            host += ':' + QByteArray::number(ippPort());
        }
        m_message = "POST / HTTP/1.1\r\nHost: " + host +
                    "\r\nContent-Type: application/ipp\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\n\r\n" + body;
        // Only where nothing is encrypted: the bytes go to the socket as they are.
        m_usable = cupsEncryption() != HTTP_ENCRYPTION_REQUIRED && cupsEncryption() != HTTP_ENCRYPTION_ALWAYS;
    }
    ~IdsProbe() { close(); }

    // The ids of the jobs the server lists; nullopt when the exchange did not work, with
    // `unreachable` set when there was no server to ask.
    std::optional<std::vector<int>> jobIds(bool* unreachable)
    {
        if (!m_usable)
            return std::nullopt;
        auto answer = exchange(unreachable);
        if (!answer && m_silent)
            *unreachable = true;  // no answer in time: asking again at once would only wait again
        if (!answer) {
            close();
            if (!*unreachable && ++m_failures >= kMaxFailures)
                m_usable = false;  // a server this exchange does not suit
            return std::nullopt;
        }
        m_failures = 0;
        return answer;
    }

private:
    static constexpr int kMaxFailures = 3;

    static ssize_t appendTo(void* context, ipp_uchar_t* data, size_t bytes)
    {
        static_cast<QByteArray*>(context)->append(reinterpret_cast<const char*>(data), qsizetype(bytes));
        return ssize_t(bytes);
    }

    struct Reader {
        const char* data;
        size_t left;
    };
    static ssize_t readFrom(void* context, ipp_uchar_t* buffer, size_t bytes)
    {
        auto* reader = static_cast<Reader*>(context);
        const size_t n = std::min(bytes, reader->left);
        std::memcpy(buffer, reader->data, n);
        reader->data += n;
        reader->left -= n;
        return ssize_t(n);
    }

    void close()
    {
        if (m_http)
            httpClose(m_http);
        m_http = nullptr;
    }

    std::optional<std::vector<int>> exchange(bool* unreachable)
    {
        if (!m_http)
            m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, kConnectMs,
                                  nullptr);
        if (!m_http) {
            *unreachable = true;
            return std::nullopt;
        }
        const int fd = httpGetFd(m_http);
        for (qsizetype sent = 0; sent < m_message.size();) {
            const ssize_t n = ::send(fd, m_message.constData() + sent, size_t(m_message.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return std::nullopt;
            sent += n;
        }

        // The head, then as many bytes as it announces.
        QByteArray in;
        qsizetype headEnd = -1;
        qsizetype length = -1;
        const QDeadlineTimer deadline(qint64(kAnswerSeconds * 1000));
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
        return idsOf(answer.get());
    }

    static constexpr qsizetype kMaxHead = 16 << 10;
    static constexpr qsizetype kMaxAnswer = 1 << 20;

    QByteArray m_message;
    http_t* m_http = nullptr;
    bool m_usable = false;
    bool m_silent = false;  // the last exchange failed for want of an answer
    int m_failures = 0;
};

class IppRequests final : public CupsRequests {
public:
    IppRequests() { cupsSetPasswordCB2(noPassword, nullptr); }
    ~IppRequests() override { closeConnection(); }

    std::optional<QStringList> printers() override
    {
        Ipp request = newRequest(IPP_OP_CUPS_GET_PRINTERS);
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
        const Ipp answer = send(request.get(), "/");
        if (!answer)
            return std::nullopt;
        QStringList names;
        for (ipp_attribute_t* attr = ippFindAttribute(answer.get(), "printer-name", IPP_TAG_NAME); attr;
             attr = ippFindNextAttribute(answer.get(), "printer-name", IPP_TAG_NAME))
            names.append(textOf(attr));
        return names;
    }

    std::optional<std::vector<CupsJob>> activeJobs() override
    {
        // Most polls find no job: they ask for the ids alone, which costs the server less to answer.
        if (quiet())
            return std::nullopt;
        bool unreachable = false;
        std::optional<std::vector<int>> ids = m_probe.jobIds(&unreachable);
        if (unreachable) {
            m_quiet = QDeadlineTimer(kQuietMs);
            return std::nullopt;
        }
        if (!ids) {
            const Ipp answer = send(m_idsRequest.get(), "/");
            if (!answer)
                return std::nullopt;
            ids = idsOf(answer.get());
        }
        if (ids->empty())
            return std::vector<CupsJob>();
        const Ipp answer = send(m_jobsRequest.get(), "/");
        if (!answer)
            return std::nullopt;
        std::vector<CupsJob> jobs = jobsOf(answer.get());
        // A job that ended between the two questions is listed as it ended, or it would never be seen.
        for (const int id : *ids) {
            if (std::any_of(jobs.begin(), jobs.end(), [id](const CupsJob& j) { return j.id == id; }))
                continue;
            const CupsJobAnswer last = job(id);
            if (last.status == CupsJobAnswer::Unreachable)
                return std::nullopt;
            if (last.status == CupsJobAnswer::Found)
                jobs.push_back(last.job);
        }
        return jobs;
    }

    std::optional<std::vector<CupsJob>> completedJobs() override
    {
        const Ipp answer = send(m_completedRequest.get(), "/");
        if (!answer)
            return std::nullopt;
        return jobsOf(answer.get());
    }

    CupsJobAnswer job(int id) override
    {
        Ipp request = newRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
        addJobAttributes(request.get());
        ipp_status_t refusal = IPP_STATUS_OK;
        const Ipp answer = send(request.get(), "/jobs/", &refusal);
        if (refusal == IPP_STATUS_ERROR_NOT_FOUND)
            return {CupsJobAnswer::NotFound, {}};
        if (refusal != IPP_STATUS_OK)
            return {CupsJobAnswer::Refused, {}};
        if (!answer)
            return {CupsJobAnswer::Unreachable, {}};
        std::vector<CupsJob> jobs = jobsOf(answer.get());
        if (jobs.empty())
            return {CupsJobAnswer::Refused, {}};  // an answer that shows nothing of the job
        return {CupsJobAnswer::Found, jobs.front()};
    }

    CupsSubscription subscribe(int leaseSeconds) override
    {
        Ipp request = newRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
        ippAddString(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr, "ippget");
        ippAddStrings(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events",
                      static_cast<int>(kEvents.size()), nullptr, kEvents.data());
        ippAddInteger(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", leaseSeconds);
        ipp_status_t refusal = IPP_STATUS_OK;
        const Ipp answer = send(request.get(), "/", &refusal);
        if (!answer)
            return {refusal != IPP_STATUS_OK ? CupsSubscription::Refused : CupsSubscription::Unreachable, 0};
        ipp_attribute_t* id = ippFindAttribute(answer.get(), "notify-subscription-id", IPP_TAG_INTEGER);
        if (!id || ippGetGroupTag(id) != IPP_TAG_SUBSCRIPTION)
            return {CupsSubscription::Refused, 0};  // the group says why; the answer is no all the same
        return {CupsSubscription::Made, ippGetInteger(id, 0)};
    }

    CupsRenewal renew(int id, int leaseSeconds) override
    {
        Ipp request = newRequest(IPP_OP_RENEW_SUBSCRIPTION);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
        ippAddInteger(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", leaseSeconds);
        ipp_status_t refusal = IPP_STATUS_OK;
        if (send(request.get(), "/", &refusal))
            return CupsRenewal::Renewed;
        return refusal == IPP_STATUS_ERROR_NOT_FOUND ? CupsRenewal::Gone : CupsRenewal::Unreachable;
    }

    std::optional<int> lease(int id) override
    {
        Ipp request = newRequest(IPP_OP_GET_SUBSCRIPTION_ATTRIBUTES);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "notify-lease-duration");
        const Ipp answer = send(request.get(), "/");
        ipp_attribute_t* attr = answer ? ippFindAttribute(answer.get(), "notify-lease-duration", IPP_TAG_INTEGER)
                                       : nullptr;
        if (!attr)
            return std::nullopt;
        return ippGetInteger(attr, 0);
    }

    CupsNotifications notifications(int id, int fromSequence) override
    {
        Ipp request = newRequest(IPP_OP_GET_NOTIFICATIONS);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids", id);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers", fromSequence);
        ippAddBoolean(request.get(), IPP_TAG_OPERATION, "notify-wait", 0);
        ipp_status_t refusal = IPP_STATUS_OK;
        const Ipp answer = send(request.get(), "/", &refusal);
        if (!answer) {
            if (refusal == IPP_STATUS_OK)
                return {CupsNotifications::Unreachable, {}};
            return {refusal == IPP_STATUS_ERROR_NOT_FOUND ? CupsNotifications::Gone : CupsNotifications::Refused, {}};
        }
        return {CupsNotifications::Read, eventsOf(answer.get())};
    }

    void unsubscribe(int id) override
    {
        Ipp request = newRequest(IPP_OP_CANCEL_SUBSCRIPTION);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
        send(request.get(), "/");
    }

    CupsPageLogRead pageLog(const PageLogMark& mark) override
    {
        if (quiet())
            return {};
        if (const auto file = pageLogFile()) {
            if (auto piece = readPageLogFile(*file, mark))
                return {CupsPageLogRead::Read, std::move(*piece)};
        }
        // The server sends its whole log for every GET (it takes no ranges): only when it has grown.
        if (mark.offset >= 0) {
            const auto head = pageLogHead();
            if (head.status == HTTP_STATUS_OK && head.length == mark.offset) {
                PageLogPiece unchanged;
                unchanged.from = mark.offset;
                unchanged.next = mark;
                return {CupsPageLogRead::Read, unchanged};
            }
            if (head.status == HTTP_STATUS_ERROR) {
                failed();
                return {};
            }
        }
        return pageLogOverHttp(mark);
    }

    std::optional<QByteArray> configuration() override
    {
        if (quiet())
            return std::nullopt;
        QByteArray text;
        bool whole = true;
        const http_status_t status = get("/admin/conf/cupsd.conf", [&](const char* data, std::size_t size) {
            whole = text.size() + qsizetype(size) <= kMaxConfiguration;
            if (whole)
                text.append(data, qsizetype(size));
            return whole;
        });
        if (status == HTTP_STATUS_ERROR)
            failed();
        if (status != HTTP_STATUS_OK || !whole)
            return std::nullopt;
        return text;
    }

private:
    struct Head {
        http_status_t status = HTTP_STATUS_ERROR;
        std::int64_t length = -1;
        std::int64_t modified = 0;
    };

    // The size and time of the server's log, as its HTTP answer states them.
    Head pageLogHead()
    {
        Head head;
        http_t* http = connection();
        if (!http)
            return head;
        httpClearFields(http);
        if (httpHead(http, kPageLogResource) != 0 &&
            (httpReconnect2(http, kConnectMs, nullptr) != 0 || httpHead(http, kPageLogResource) != 0))
            return head;
        do
            head.status = httpUpdate(http);
        while (head.status == HTTP_STATUS_CONTINUE);
        if (head.status == HTTP_STATUS_OK) {
            head.length = httpGetLength2(http);
            head.modified = httpGetDateTime(httpGetField(http, HTTP_FIELD_LAST_MODIFIED));
        }
        httpFlush(http);
        return head;
    }

    // The server's own log file, where it runs on this machine and the file is the one it serves.
    std::optional<QString> pageLogFile()
    {
        if (m_logFile || m_logFileChecks >= kPageLogFileChecks || !m_nextLogFileCheck.hasExpired())
            return m_logFile;
        m_nextLogFileCheck = QDeadlineTimer(kLogFileCheckMs);
        const QByteArray server = cupsServer();
        if (!server.startsWith('/') && server != "localhost" && server != "127.0.0.1" && server != "::1") {
            m_logFileChecks = kPageLogFileChecks;
            return std::nullopt;
        }
        // The server at the other end of the socket says where it writes: the configuration it was started with.
        http_t* http = connection();
        if (const auto filesConf = http ? serverFilesConfiguration(httpGetFd(http)) : std::nullopt)
            if ((m_logFile = pageLogFileIn(*filesConf)))
                return m_logFile;
        // Else this machine's configuration, once what the server serves shows it is the same file.
        const auto path = configuredPageLogFile();
        if (!path) {
            m_logFileChecks = kPageLogFileChecks;
            return std::nullopt;
        }
        const QByteArray name = QFile::encodeName(*path);
        struct stat st {};
        if (::stat(name.constData(), &st) != 0 || ::access(name.constData(), R_OK) != 0)
            return std::nullopt;  // not yet written (no job has ended), or not ours to read
        const Head head = pageLogHead();
        // Where the server will not show its log, its own configuration is the word on where it is.
        const bool hidden = head.status == HTTP_STATUS_UNAUTHORIZED || head.status == HTTP_STATUS_FORBIDDEN;
        if (hidden || (head.status == HTTP_STATUS_OK && head.length == st.st_size && head.modified == st.st_mtime))
            m_logFile = path;
        else if (head.status == HTTP_STATUS_OK)
            ++m_logFileChecks;  // another file, or one written to between the two looks
        else
            m_nextLogFileCheck = QDeadlineTimer();  // no answer: looked at again at the next read
        return m_logFile;
    }

    // A GET of the resource, its body handed to `sink` until it wants no more; the answer's status,
    // HTTP_STATUS_ERROR where the exchange broke. libcups answers the login the server asks for,
    // where the user can give one without a password.
    http_status_t get(const char* resource, const std::function<bool(const char*, std::size_t)>& sink)
    {
        http_t* http = connection();
        if (!http)
            return HTTP_STATUS_ERROR;
        http_status_t status = HTTP_STATUS_ERROR;
        for (int attempt = 0; attempt < 3; ++attempt) {
            httpClearFields(http);
            httpSetField(http, HTTP_FIELD_AUTHORIZATION, httpGetAuthString(http));
            if (httpGet(http, resource) != 0) {
                if (httpReconnect2(http, kConnectMs, nullptr) != 0)
                    break;
                continue;
            }
            do
                status = httpUpdate(http);
            while (status == HTTP_STATUS_CONTINUE);
            if (status != HTTP_STATUS_UNAUTHORIZED)
                break;
            httpFlush(http);
            if (cupsDoAuthentication(http, "GET", resource) != 0 || httpReconnect2(http, kConnectMs, nullptr) != 0)
                break;
        }
        if (status != HTTP_STATUS_OK) {
            if (status != HTTP_STATUS_ERROR)
                httpFlush(http);
            return status;
        }
        char buffer[65536];
        ssize_t n = 0;
        bool wanted = true;
        while (wanted && (n = httpRead2(http, buffer, sizeof buffer)) > 0)
            wanted = sink(buffer, std::size_t(n));
        if (n < 0)
            return HTTP_STATUS_ERROR;
        // The rest of a long answer is not worth its transfer: the connection goes instead.
        if (!wanted)
            closeConnection();
        return status;
    }

    CupsPageLogRead pageLogOverHttp(const PageLogMark& mark)
    {
        PageLogTaker taker(mark);
        const http_status_t status =
            get(kPageLogResource, [&](const char* data, std::size_t size) { return taker.feed(data, size); });
        switch (status) {
        case HTTP_STATUS_OK:
        case HTTP_STATUS_NOT_FOUND:  // no job has ended yet
            return {CupsPageLogRead::Read, taker.finish()};
        case HTTP_STATUS_UNAUTHORIZED:
        case HTTP_STATUS_FORBIDDEN:
            return {CupsPageLogRead::Refused, {}};
        default:
            failed();
            return {};
        }
    }

    bool quiet() const { return !m_quiet.hasExpired(); }
    // A broken connection is made afresh by the next request, after a moment.
    void failed()
    {
        closeConnection();
        m_quiet = QDeadlineTimer(kQuietMs);
    }

    http_t* connection()
    {
        if (!m_http) {
            m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr);
            if (m_http)
                httpSetTimeout(m_http, kAnswerSeconds, nullptr, nullptr);
        }
        return m_http;
    }

    void closeConnection()
    {
        if (m_http)
            httpClose(m_http);
        m_http = nullptr;
    }

    // The answer of a successful request, else null; `refusal` tells why the server refused it for good.
    // The request stays the caller's, so that the poll's requests are made once and sent again.
    Ipp send(ipp_t* request, const char* resource, ipp_status_t* refusal = nullptr)
    {
        if (quiet())
            return nullptr;
        ippSetRequestId(request, ++m_requestId);
        Ipp answer;
        if (m_plain) {
            if (http_t* http = connection()) {
                http_status_t status = HTTP_STATUS_ERROR;
                ippSetState(request, IPP_STATE_IDLE);
                answer.reset(exchange(http, request, resource, &status));
                // A server that wants to know who asks is asked the way that can answer it, from this request on.
                if (status == HTTP_STATUS_UNAUTHORIZED || status == HTTP_STATUS_FORBIDDEN) {
                    m_plain = false;
                    closeConnection();
                }
            }
        }
        if (!m_plain) {
            if (http_t* http = connection()) {
                ipp_t* copy = ippNew();
                ippSetOperation(copy, ippGetOperation(request));
                ippSetRequestId(copy, m_requestId);
                ippCopyAttributes(copy, request, 0, nullptr, nullptr);
                answer.reset(cupsDoRequest(http, copy, resource));  // frees the copy
                if (!answer && refusal && isRefusal(cupsLastError()))
                    *refusal = cupsLastError();  // libcups read the refusal and kept no answer
            }
        }
        if (!answer) {
            if (!refusal || *refusal == IPP_STATUS_OK)
                failed();
            return nullptr;
        }
        const ipp_status_t status = ippGetStatusCode(answer.get());
        if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
            return answer;
        // A refusal of this request (no such job, not allowed) stays a refusal; a busy server may answer later.
        if (refusal && isRefusal(status))
            *refusal = status;
        return nullptr;
    }

    // Not allowed, no such thing, or a login asked for that a hidden program cannot give.
    static bool isRefusal(ipp_status_t status)
    {
        return (status >= IPP_STATUS_ERROR_BAD_REQUEST && status < IPP_STATUS_ERROR_INTERNAL) ||
               status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
    }

    // One request and its answer without the "100 Continue" round trip that cupsDoRequest makes:
    // at a hundred requests a second that round trip is a good part of both sides' cost.
    static ipp_t* exchange(http_t* http, ipp_t* request, const char* resource, http_status_t* status)
    {
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        httpSetLength(http, ippLength(request));
        if (httpPost(http, resource) != 0)
            return nullptr;
        for (ipp_state_t state = ippWrite(http, request); state != IPP_STATE_DATA; state = ippWrite(http, request))
            if (state == IPP_STATE_ERROR)
                return nullptr;
        do
            *status = httpUpdate(http);
        while (*status == HTTP_STATUS_CONTINUE);
        if (*status != HTTP_STATUS_OK)
            return nullptr;
        Ipp answer(ippNew());
        for (ipp_state_t state = ippRead(http, answer.get()); state != IPP_STATE_DATA;
             state = ippRead(http, answer.get()))
            if (state == IPP_STATE_ERROR)
                return nullptr;
        if (httpGetState(http) != HTTP_STATE_WAITING)
            httpFlush(http);
        return answer.release();
    }

    http_t* m_http = nullptr;
    std::optional<QString> m_logFile;  // the server's page log, read as a file
    int m_logFileChecks = 0;
    QDeadlineTimer m_nextLogFileCheck;
    bool m_plain = true;
    int m_requestId = 0;
    QDeadlineTimer m_quiet;  // no request until then
    const Ipp m_idsRequest = jobsRequest(true);
    const Ipp m_jobsRequest = jobsRequest(false);
    const Ipp m_completedRequest = jobsRequest(false, "completed");
    IdsProbe m_probe{m_idsRequest.get()};
};

}  // namespace

std::unique_ptr<CupsRequests> makeIppRequests()
{
    return std::make_unique<IppRequests>();
}

}  // namespace platform
