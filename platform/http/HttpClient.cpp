#include "platform/http/HttpClient.h"

#include "platform/PlatformError.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTimer>

namespace platform {

struct HttpClient::Manager {
    QNetworkAccessManager network;
};

// One waiting request: its loop and the first failure that ended it.
class HttpClient::Pending {
public:
    explicit Pending(QNetworkReply* reply) : m_reply(reply) {}

    void fail(const QString& message)
    {
        if (m_failure.isEmpty())
            m_failure = message;
        m_reply->abort();
        loop.quit();
    }
    const QString& failure() const { return m_failure; }

    QEventLoop loop;

private:
    QNetworkReply* m_reply;
    QString m_failure;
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

QString networkFailure(const QNetworkReply& reply, const QString& host)
{
    switch (reply.error()) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Host %1 not found.").arg(host);
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Connection to %1 refused.").arg(host);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The connection to %1 was closed before the reply was complete.").arg(host);
    default:
        return QStringLiteral("The request to %1 failed: %2").arg(host, reply.errorString());
    }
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

HttpClient::HttpClient() : m_manager(std::make_unique<Manager>())
{
    m_manager->network.setProxy(QNetworkProxy::NoProxy);
}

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

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    for (const auto& [name, value] : m_headers)
        request.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply> reply(m_manager->network.post(request, encodeForm(fields)));
    Pending pending(reply.get());
    m_busy = true;
    m_pending = &pending;
    const auto done = qScopeGuard([this] {
        m_busy = false;
        m_pending = nullptr;
    });

    QByteArray body;
    bool sent = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &pending.loop, [&] {
        pending.fail(
            sent
                ? QStringLiteral("No reply from %1 within %2 seconds.").arg(host).arg(m_readTimeoutMs / 1000.0)
                : QStringLiteral("Could not connect to %1 within %2 seconds.").arg(host).arg(m_connectTimeoutMs / 1000.0));
    });
    const QString tooLarge = QStringLiteral("The reply from %1 is larger than %2 bytes.").arg(host).arg(m_maxReplyBytes);
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &pending.loop, [&] {
        sent = true;
        timer.start(m_readTimeoutMs);
    });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &pending.loop, [&] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > m_maxReplyBytes)
            pending.fail(tooLarge);
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &pending.loop, [&] {
        body += reply->readAll();
        if (body.size() > m_maxReplyBytes)
            pending.fail(tooLarge);
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &pending.loop, &QEventLoop::quit);

    timer.start(m_connectTimeoutMs);
    if (!reply->isFinished())
        pending.loop.exec();
    timer.stop();

    // The loop also ends when the application quits while the request waits.
    if (pending.failure().isEmpty() && !reply->isFinished())
        pending.fail(QStringLiteral("The request to %1 was cancelled.").arg(host));
    if (!pending.failure().isEmpty())
        failWith(pending.failure());

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        failWith(statusFailure(status.toInt(), reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                               host));
    if (reply->error() != QNetworkReply::NoError)
        failWith(networkFailure(*reply, host));
    body += reply->readAll();
    if (body.size() > m_maxReplyBytes)
        failWith(tooLarge);
    return decodeBody(body, reply->header(QNetworkRequest::ContentTypeHeader).toString());
}

}  // namespace platform
