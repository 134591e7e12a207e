#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

namespace platform {

// A blocking HTTP/1.1 client for a program's GUI thread: while a request waits, the caller's
// windows keep handling their messages (painting, timers, input), so a slow host never freezes
// them. Plain http only; redirects are not followed, no proxy is used (whatever the environment
// says), one connection per request. The reply body is counted as it is decoded and refused once
// it passes the bound, however it is framed or compressed; the header lines, interim replies' and
// the trailer's among them, and what chunks carry besides their data are bounded too. Failures
// throw PlatformError whose description is the client's own message text.
class HttpClient {
public:
    using FormFields = QList<std::pair<QString, QString>>;

    static constexpr int DefaultConnectTimeoutMs = 120000;
    static constexpr int DefaultReadTimeoutMs = 30000;
    static constexpr qint64 DefaultMaxReplyBytes = qint64{1024} * 1024;
    // Every header line of a reply together, interim replies and the trailer included; below
    // libcurl's own bound for the header alone, so that this one is always the one that ends it.
    static constexpr qint64 MaxHeaderBytes = qint64{256} * 1024;
    // Sent unless a User-Agent header is set.
    static constexpr const char* DefaultUserAgent = "Mozilla/5.0";

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A header sent with every request; it replaces the client's own of that name.
    void setRequestHeader(const QByteArray& name, const QByteArray& value);
    // Name lookup and connecting.
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
    // From the connection made to the whole reply read.
    void setReadTimeoutMs(int ms) { m_readTimeoutMs = ms; }
    // A longer reply body, as decompressed, is a failure; so are more bytes of chunk framing.
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }

    // Posts the fields as an URL-encoded form and returns the reply body, decoded from the
    // character set the reply declares (Latin-1 when it declares none). A status outside
    // 200-299, redirections included, is a failure.
    QString post(const QUrl& url, const FormFields& fields);

    // True while a request waits; a second one is refused meanwhile.
    bool busy() const { return m_transfer != nullptr; }
    // Ends a waiting request: its post throws at once.
    void abort();

    // The body of a form post, "name=value" pairs joined with "&".
    static QByteArray encodeForm(const FormFields& fields);

private:
    class Transfer;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    int m_connectTimeoutMs = DefaultConnectTimeoutMs;
    int m_readTimeoutMs = DefaultReadTimeoutMs;
    qint64 m_maxReplyBytes = DefaultMaxReplyBytes;
    Transfer* m_transfer = nullptr;
};

// The error source of the client's failures.
inline constexpr const char* HttpErrorSource = "HttpClient";

}  // namespace platform
