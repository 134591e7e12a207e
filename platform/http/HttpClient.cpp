#include "platform/http/HttpClient.h"

#include "platform/PlatformError.h"

#include "platform/http/HttpReplyReader.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace platform {

// One waiting request: its loop and the first failure that ended it.
class HttpClient::Pending {
public:
    explicit Pending(QTcpSocket& socket) : m_socket(socket) {}

    void fail(const QString& message)
    {
        if (m_failure.isEmpty() && !m_done)
            m_failure = message;
        end();
    }
    void succeed()
    {
        if (m_failure.isEmpty())
            m_done = true;
        end();
    }
    const QString& failure() const { return m_failure; }
    bool done() const { return m_done; }

    QEventLoop loop;

private:
    // The connection goes with the request, so a server still sending is told to stop.
    void end()
    {
        m_socket.abort();
        loop.quit();
    }

    QTcpSocket& m_socket;
    QString m_failure;
    bool m_done = false;
};

namespace {

[[noreturn]] void failWith(const QString& message)
{
    throw PlatformError(errnum::Fail, QLatin1String(HttpErrorSource), message);
}

QString hostText(const QUrl& url)
{
    return url.port() < 0 ? url.host() : url.host() + u':' + QString::number(url.port());
}

QString networkFailure(const QTcpSocket& socket, const QString& host)
{
    switch (socket.error()) {
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Host %1 not found.").arg(host);
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Connection to %1 refused.").arg(host);
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("The connection to %1 was closed before the reply was complete.").arg(host);
    default:
        return QStringLiteral("The request to %1 failed: %2").arg(host, socket.errorString());
    }
}

QString readerFailure(HttpReplyReader::Outcome outcome, const HttpReplyReader& reader, const QString& host,
                      qint64 maxBytes)
{
    switch (outcome) {
    case HttpReplyReader::Outcome::TooLarge:
        return QStringLiteral("The reply from %1 is larger than %2 bytes.").arg(host).arg(maxBytes);
    case HttpReplyReader::Outcome::Malformed:
        return QStringLiteral("The reply from %1 is no HTTP reply.").arg(host);
    case HttpReplyReader::Outcome::UnknownEncoding:
        return QStringLiteral("The reply from %1 is sent in a coding this client does not read (%2).")
            .arg(host, QString::fromLatin1(reader.header("content-encoding") + ' ' + reader.header("transfer-encoding"))
                           .trimmed());
    case HttpReplyReader::Outcome::Undecodable:
        return QStringLiteral("The compressed reply from %1 is broken or incomplete.").arg(host);
    case HttpReplyReader::Outcome::Reading:
    case HttpReplyReader::Outcome::Complete:
        break;
    }
    return {};
}

// The request as it goes on the wire; the caller's headers replace the client's own of that name.
QByteArray requestBytes(const QUrl& url, const QByteArray& body, const QList<std::pair<QByteArray, QByteArray>>& own)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray hostField = url.host(QUrl::FullyEncoded).toLatin1();
    if (hostField.contains(':'))
        hostField = '[' + hostField + ']';
    if (url.port() >= 0)
        hostField += ':' + QByteArray::number(url.port());

    QList<std::pair<QByteArray, QByteArray>> headers = {
        {"Host", hostField},
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Content-Length", QByteArray::number(body.size())},
        {"Accept-Encoding", "gzip, deflate"},
        {"Connection", "close"},
    };
    for (const auto& field : own) {
        const auto same = [&](const auto& h) { return h.first.compare(field.first, Qt::CaseInsensitive) == 0; };
        const auto it = std::find_if(headers.begin(), headers.end(), same);
        if (it != headers.end())
            it->second = field.second;
        else
            headers.append(field);
    }
    QByteArray request = "POST " + target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : headers)
        request += name + ": " + value + "\r\n";
    return request + "\r\n" + body;
}

QString statusFailure(int status, const QString& reason, const QString& host)
{
    QString text = QStringLiteral("The server %1 answered %2 %3.").arg(host, QString::number(status), reason);
    if (status >= 300 && status < 400)
        text += QStringLiteral(" Redirections are not followed.");
    return text;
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

}  // namespace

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
    if (m_pending)
        m_pending->fail(QStringLiteral("The request was cancelled."));
}

QString HttpClient::post(const QUrl& url, const FormFields& fields)
{
    if (m_busy)
        failWith(QStringLiteral("Another request of this client is still waiting."));
    const QString host = hostText(url);
    if (url.scheme() != u"http" || url.host().isEmpty())
        failWith(QStringLiteral("Only plain http addresses with a host are requested, not %1.").arg(url.toString()));

    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    // What the server sends waits in the connection, not in this process, until it is read.
    socket.setReadBufferSize(ReadPieceBytes);
    Pending pending(socket);
    m_busy = true;
    m_pending = &pending;
    const auto done = qScopeGuard([this] {
        m_busy = false;
        m_pending = nullptr;
    });

    const QByteArray request = requestBytes(url, encodeForm(fields), m_headers);
    HttpReplyReader reader(m_maxReplyBytes);
    qint64 written = 0;
    bool sent = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &pending.loop, [&] {
        pending.fail(
            sent
                ? QStringLiteral("No reply from %1 within %2 seconds.").arg(host).arg(m_readTimeoutMs / 1000.0)
                : QStringLiteral("Could not connect to %1 within %2 seconds.").arg(host).arg(m_connectTimeoutMs / 1000.0));
    });

    // Each piece is counted as it is read, so no reply grows past the bound however it is framed.
    const auto settle = [&] {
        if (reader.headerRead() && (reader.status() < 200 || reader.status() > 299))
            pending.fail(statusFailure(reader.status(), QString::fromLatin1(reader.reason()), host));
        else if (reader.outcome() == HttpReplyReader::Outcome::Complete)
            pending.succeed();
        else if (reader.outcome() != HttpReplyReader::Outcome::Reading)
            pending.fail(readerFailure(reader.outcome(), reader, host, m_maxReplyBytes));
    };
    const auto readAvailable = [&] {
        while (reader.outcome() == HttpReplyReader::Outcome::Reading && socket.bytesAvailable() > 0) {
            reader.feed(socket.read(ReadPieceBytes));
            if (reader.headerRead() && (reader.status() < 200 || reader.status() > 299))
                break;
        }
        settle();
    };
    const auto connectionEnded = [&] {
        if (pending.done() || !pending.failure().isEmpty())
            return;
        readAvailable();
        reader.closed();
        settle();
        if (reader.outcome() == HttpReplyReader::Outcome::Reading)
            pending.fail(networkFailure(socket, host));
    };
    QObject::connect(&socket, &QTcpSocket::connected, &pending.loop, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &pending.loop, [&](qint64 bytes) {
        written += bytes;
        if (!sent && written >= request.size()) {
            sent = true;
            timer.start(m_readTimeoutMs);
        }
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &pending.loop, readAvailable);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &pending.loop, [&](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            connectionEnded();
        else if (!pending.done())
            pending.fail(networkFailure(socket, host));
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &pending.loop, connectionEnded);

    socket.connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    timer.start(m_connectTimeoutMs);
    pending.loop.exec();
    timer.stop();

    // The loop also ends when the application quits while the request waits.
    if (pending.failure().isEmpty() && !pending.done())
        pending.fail(QStringLiteral("The request to %1 was cancelled.").arg(host));
    if (!pending.failure().isEmpty())
        failWith(pending.failure());
    return decodeBody(reader.body(), QString::fromLatin1(reader.header("content-type")));
}

}  // namespace platform
