#include "platform/http/HttpClient.h"

#include "platform/PlatformError.h"
#include "platform/http/CurlTransfer.h"
#include "platform/http/HttpClientTexts.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace platform {

namespace {

[[noreturn]] void failWith(const QString& message)
{
    throw PlatformError(errnum::Fail, QLatin1String(HttpErrorSource), message);
}

// The host as an address writes it: an IPv6 host in its brackets, the port when one is given.
QString hostText(const QUrl& url)
{
    QString host = url.host();
    if (host.contains(u':'))
        host = u'[' + host + u']';
    return url.port() < 0 ? host : host + u':' + QString::number(url.port());
}

// The one informational status that libcurl takes as the end of the header: what follows is
// another protocol, no reply to the request.
constexpr long SwitchingProtocols = 101;

QString text(QStringView form)
{
    return form.toString();
}

QString statusFailure(long status, const QString& host)
{
    if (status < 200)
        return text(http_texts::AnsweredNoReply).arg(host).arg(status);
    QString failure = text(http_texts::Answered).arg(host).arg(status);
    if (status >= 300 && status < 400)
        failure += http_texts::RedirectionsNotFollowed;
    return failure;
}

// A declared length is one decimal number; a field may repeat it, comma-separated.
bool isNumber(const QByteArray& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QString decodeBody(const QByteArray& body, const QString& contentType)
{
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(contentType);
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromLatin1(body);
}

struct HeaderListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListFree>;

}  // namespace

// One request: what it sends, what it has read and the first failure that ended it.
class HttpClient::Transfer {
public:
    Transfer(const HttpClient& client, const QUrl& url, const QByteArray& form)
        : m_host(hostText(url)), m_url(url.toString(QUrl::FullyEncoded).toUtf8()), m_form(form),
          m_maxBytes(client.m_maxReplyBytes), m_readTimeoutMs(client.m_readTimeoutMs),
          m_connectTimeoutMs(client.m_connectTimeoutMs)
    {
        // The caller's headers replace curl's own of that name.
        for (const auto& [name, value] : client.m_headers)
            m_headers.reset(curl_slist_append(m_headers.release(), (name + ": " + value).constData()));
        m_readTimer.setSingleShot(true);
        m_readTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_readTimer, &QTimer::timeout,
                         [this] { fail(text(http_texts::NoReplyWithin).arg(m_host).arg(m_readTimeoutMs / 1000.0)); });
        configure(m_curl.easy());
    }

    // Runs the request; the body read, or a throw with the failure's text.
    QString run()
    {
        const std::optional<CURLcode> result = m_curl.run();
        m_readTimer.stop();
        if (!m_failure.isEmpty())
            failWith(m_failure);
        // The loop also ends when the application quits while the request waits.
        if (!result)
            failWith(text(http_texts::CancelledFor).arg(m_host));
        if (m_tooLarge || *result == CURLE_FILESIZE_EXCEEDED)
            failWith(text(http_texts::TooLarge).arg(m_host).arg(m_maxBytes));
        // A status outside success is the failure, also where it ended the transfer unread.
        const long status = responseCode();
        if ((*result == CURLE_OK || status >= 300 || status == SwitchingProtocols) && (status < 200 || status > 299))
            failWith(statusFailure(status, m_host));
        if (*result != CURLE_OK)
            failWith(curlFailure(*result));
        if (const QString failure = lengthFailure(); !failure.isEmpty())
            failWith(failure);
        const char* contentType = nullptr;
        curl_easy_getinfo(m_curl.easy(), CURLINFO_CONTENT_TYPE, &contentType);
        return decodeBody(m_body, QString::fromLatin1(contentType));
    }

    void fail(const QString& message)
    {
        if (m_failure.isEmpty())
            m_failure = message;
        m_curl.stop();
    }

private:
    void configure(CURL* easy)
    {
        curl_easy_setopt(easy, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // An empty proxy is none, even where http_proxy or all_proxy is set.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // A request given up during a slow name lookup does not wait for the lookup to end.
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectTimeoutMs));
        curl_easy_setopt(easy, CURLOPT_USERAGENT, DefaultUserAgent);
        // A declared length over the bound is refused before any of the body is read.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBytes));
        // Every coding curl can undo; the bound counts the body as undone.
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_form.constData());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_form.size()));
        m_headers.reset(curl_slist_append(m_headers.release(), "Content-Type: application/x-www-form-urlencoded"));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headers.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_error);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::onConnected);
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeaderLine);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        // The bytes taken for the body before its chunks are undone, against those it carried.
        curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Transfer::onTraffic);
        curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    }

    // The connection is made and the request about to go: the wait for the reply starts.
    static int onConnected(void* self, char*, char*, int, int)
    {
        auto* transfer = static_cast<Transfer*>(self);
        transfer->m_readTimer.start(transfer->m_readTimeoutMs);
        return CURL_PREREQFUNC_OK;
    }

    // Every line of a header, interim replies' and the trailer's included, counted against one
    // bound: libcurl's own bounds leave the trailer out, and it keeps every line it reads.
    static size_t onHeaderLine(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<Transfer*>(self);
        const size_t bytes = size * count;
        transfer->m_headerBytes += static_cast<qint64>(bytes);
        if (transfer->m_headerBytes > MaxHeaderBytes) {
            transfer->fail(text(http_texts::HeaderTooLarge).arg(transfer->m_host).arg(MaxHeaderBytes));
            return 0;
        }
        // A blank line ends a header; the reply's own once its status is no interim one.
        const QByteArrayView line(data, static_cast<qsizetype>(bytes));
        if ((line == "\r\n" || line == "\n") &&
            (transfer->responseCode() >= 200 || transfer->responseCode() == SwitchingProtocols))
            transfer->m_headerEnded = true;
        return bytes;
    }

    // The body's bytes as they come off the connection, its chunks' framing and trailer included.
    static int onTraffic(CURL*, curl_infotype type, char*, size_t size, void* self)
    {
        if (type == CURLINFO_DATA_IN)
            static_cast<Transfer*>(self)->m_bodyBytesTaken += static_cast<qint64>(size);
        return 0;
    }

    // What the chunks carry besides their data (sizes, extensions, line ends, the trailer) is
    // bounded like the body, so an endless chunk extension does not keep the reply going.
    static int onProgress(void* self, curl_off_t, curl_off_t bodyBytes, curl_off_t, curl_off_t)
    {
        auto* transfer = static_cast<Transfer*>(self);
        if (transfer->m_bodyBytesTaken - static_cast<qint64>(bodyBytes) <= transfer->m_maxBytes)
            return 0;
        transfer->fail(text(http_texts::FramingTooLarge).arg(transfer->m_host).arg(transfer->m_maxBytes));
        return 1;
    }

    // The body as decoded, piece by piece; a status outside success ends the transfer unread.
    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<Transfer*>(self);
        const qint64 bytes = static_cast<qint64>(size * count);
        const long status = transfer->responseCode();
        if (status < 200 || status > 299)
            return CURL_WRITEFUNC_ERROR;
        if (transfer->m_body.size() + bytes > transfer->m_maxBytes) {
            transfer->m_tooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        transfer->m_body.append(data, bytes);
        return size * count;
    }

    // curl reads up to the last of several lengths, and of a folded one up to its first number; a
    // reply whose lengths differ or are no number has no trustworthy end. A chunked reply ends by
    // its chunks, whatever lengths it declares. The failure, or nothing.
    bool chunked() const
    {
        curl_header* field = nullptr;
        return curl_easy_header(m_curl.easy(), "Transfer-Encoding", 0, CURLH_HEADER, -1, &field) == CURLHE_OK;
    }

    QString lengthFailure() const
    {
        curl_header* field = nullptr;
        if (chunked())
            return {};
        QSet<QByteArray> lengths;
        for (size_t i = 0, amount = 1; i < amount; ++i) {
            if (curl_easy_header(m_curl.easy(), "Content-Length", i, CURLH_HEADER, -1, &field) != CURLHE_OK)
                break;
            amount = field->amount;
            // The value as curl gives it, its folded lines joined.
            for (const QByteArray& length : QByteArray(field->value).split(',')) {
                if (!isNumber(length.trimmed()))
                    return text(http_texts::LengthNoNumber).arg(m_host);
                lengths.insert(length.trimmed());
            }
        }
        return lengths.size() > 1 ? text(http_texts::TwoLengths).arg(m_host) : QString();
    }

    long responseCode() const
    {
        long status = 0;
        curl_easy_getinfo(m_curl.easy(), CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    QString curlFailure(CURLcode code) const
    {
        long osError = 0;
        curl_easy_getinfo(m_curl.easy(), CURLINFO_OS_ERRNO, &osError);
        switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return text(http_texts::HostNotFound).arg(m_host);
        case CURLE_COULDNT_CONNECT:
            if (osError == ECONNREFUSED)
                return text(http_texts::Refused).arg(m_host);
            break;
        case CURLE_OPERATION_TIMEDOUT:
            // The only time-out curl is given is the one for connecting.
            return text(http_texts::NoConnectionWithin).arg(m_host).arg(m_connectTimeoutMs / 1000.0);
        case CURLE_OUT_OF_MEMORY:
            // curl gathers each header line whole and gives up on one past its bound with this.
            if (!m_headerEnded)
                return text(http_texts::HeaderLineTooLong).arg(m_host);
            break;
        case CURLE_RECV_ERROR:
            // Not the connection but the chunks' framing: a size that is no number, or a trailer
            // line past curl's bound, which curl words as its own lack of memory.
            if (osError == 0 && m_headerEnded && chunked())
                return text(http_texts::ChunkFramingUnreadable).arg(m_host);
            if (osError != ECONNRESET)
                break;
            [[fallthrough]];  // a reset is a close before the end, whatever was read
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return text(http_texts::ClosedEarly).arg(m_host);
        default:
            break;
        }
        const QString detail = m_error[0] ? QString::fromLocal8Bit(m_error)
                                          : QString::fromLatin1(curl_easy_strerror(code));
        return text(http_texts::Failed).arg(m_host, detail);
    }

    CurlTransfer m_curl;
    const QString m_host;
    const QByteArray m_url;
    const QByteArray m_form;
    const qint64 m_maxBytes;
    const int m_readTimeoutMs;
    const int m_connectTimeoutMs;
    HeaderList m_headers;
    char m_error[CURL_ERROR_SIZE] = {};
    QTimer m_readTimer;
    QByteArray m_body;
    bool m_tooLarge = false;
    qint64 m_headerBytes = 0;
    bool m_headerEnded = false;
    qint64 m_bodyBytesTaken = 0;
    QString m_failure;
};

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() = default;

void HttpClient::setRequestHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    m_headers.append({name, value});
}

QByteArray HttpClient::encodeForm(const FormFields& fields)
{
    QByteArrayList pairs;
    for (const auto& [name, value] : fields)
        pairs << QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    return pairs.join('&');
}

void HttpClient::abort()
{
    if (m_transfer)
        m_transfer->fail(text(http_texts::Cancelled));
}

QString HttpClient::post(const QUrl& url, const FormFields& fields)
{
    if (m_transfer)
        failWith(text(http_texts::OtherRequestWaiting));
    if (url.scheme() != u"http" || url.host().isEmpty())
        failWith(text(http_texts::NotPlainHttp).arg(url.toString()));

    Transfer transfer(*this, url, encodeForm(fields));
    m_transfer = &transfer;
    const auto done = qScopeGuard([this] { m_transfer = nullptr; });
    return transfer.run();
}

}  // namespace platform
