#include "platform/http/HttpClient.h"

#include "LocalHttpServer.h"

#include "platform/PlatformError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using platform::HttpClient;

const HttpClient::FormFields kFields = {{QStringLiteral("rt"), QStringLiteral("0")}};

// The failure text of a post, or "" when it succeeded.
QString failureOf(HttpClient& client, const QUrl& url)
{
    try {
        client.post(url, kFields);
    } catch (const platform::PlatformError& e) {
        EXPECT_EQ(e.source(), QLatin1String(platform::HttpErrorSource));
        return e.description();
    }
    return QString();
}

TEST(HttpClient, PostsTheFormWithItsHeadersAndReturnsTheBody)
{
    LocalHttpServer server;
    server.setResponse(LocalHttpServer::response(200, "OK", "T0s=", "Content-Type: text/html; charset=UTF-8\r\n"));
    HttpClient client;
    client.setRequestHeader("Cache-Control", "no-cache");

    EXPECT_EQ(client.post(server.url(QStringLiteral("/news/na.php")), kFields), QStringLiteral("T0s="));
    ASSERT_EQ(server.requests().size(), 1);
    const LocalHttpServer::Request& r = server.requests().first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/news/na.php");
    EXPECT_EQ(r.body, "rt=0");
    EXPECT_EQ(r.headers.value("cache-control"), "no-cache");
    EXPECT_EQ(r.headers.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(client.busy());
}

TEST(HttpClient, DecodesTheBodyInTheDeclaredCharacterSet)
{
    LocalHttpServer server;
    const QString persian = QStringLiteral("خبر");
    server.setResponse(
        LocalHttpServer::response(200, "OK", persian.toUtf8(), "Content-Type: text/plain; charset=utf-8\r\n"));
    HttpClient client;
    EXPECT_EQ(client.post(server.url(QStringLiteral("/")), kFields), persian);
    // Without a declared set the bytes stay bytes: nothing is guessed.
    server.setResponse(LocalHttpServer::response(200, "OK", "\xE9"));
    EXPECT_EQ(client.post(server.url(QStringLiteral("/")), kFields), QStringLiteral("\u00E9"));
}

TEST(HttpClient, EmptyBodyWithSuccessIsTheEmptyText)
{
    LocalHttpServer server;
    server.setResponse(LocalHttpServer::response(200, "OK", ""));
    HttpClient client;
    EXPECT_EQ(client.post(server.url(QStringLiteral("/")), kFields), QString());
}

TEST(HttpClient, FailuresCarryTheClientsOwnMessage)
{
    struct Case {
        const char* name;
        QByteArray response;
        const char* expected;
    };
    const Case cases[] = {
        {"not found", LocalHttpServer::response(404, "Not Found", "T0s="), "answered 404 Not Found."},
        {"server error", LocalHttpServer::response(500, "Internal Server Error", ""), "answered 500 Internal"},
        {"redirect", LocalHttpServer::response(302, "Found", "", "Location: /elsewhere\r\n"),
         "answered 302 Found. Redirections are not followed."},
        {"too large", LocalHttpServer::response(200, "OK", QByteArray(2000, 'A')), "is larger than 1000 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        server.setResponse(c.response);
        HttpClient client;
        client.setMaxReplyBytes(1000);
        EXPECT_TRUE(failureOf(client, server.url(QStringLiteral("/news/na.php"))).contains(QLatin1String(c.expected)));
        // A redirect is reported, never followed.
        EXPECT_EQ(server.requests().size(), 1);
    }
}

TEST(HttpClient, ABodyBeyondTheBoundWithoutLengthFails)
{
    LocalHttpServer server;
    server.setResponse("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(5000, 'A'));
    HttpClient client;
    client.setMaxReplyBytes(1000);
    EXPECT_TRUE(failureOf(client, server.url(QStringLiteral("/"))).contains(QLatin1String("larger than 1000")));
}

TEST(HttpClient, NoServerIsARefusedConnection)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    HttpClient client;
    const QString failure = failureOf(client, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    EXPECT_EQ(failure, QStringLiteral("Connection to 127.0.0.1:%1 refused.").arg(port));
}

TEST(HttpClient, AConnectionClosedWithoutReplyFails)
{
    LocalHttpServer server;
    server.setMode(LocalHttpServer::Mode::CloseAtOnce);
    HttpClient client;
    EXPECT_FALSE(failureOf(client, server.url(QStringLiteral("/"))).isEmpty());
}

TEST(HttpClient, AServerThatNeverAnswersIsBoundedByTheReadTimeout)
{
    LocalHttpServer server;
    server.setMode(LocalHttpServer::Mode::NeverAnswer);
    HttpClient client;
    client.setReadTimeoutMs(300);
    QElapsedTimer elapsed;
    elapsed.start();
    const QString failure = failureOf(client, server.url(QStringLiteral("/")));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("No reply from 127.0.0.1:"))) << failure.toStdString();
    EXPECT_LT(elapsed.elapsed(), 10000);
    EXPECT_FALSE(client.busy());
}

TEST(HttpClient, TheCallersEventsRunWhileItWaitsAndASecondRequestIsRefused)
{
    LocalHttpServer server;
    server.setResponse(LocalHttpServer::response(200, "OK", "late"));
    server.setDelayMs(600);
    HttpClient client;

    int ticks = 0;
    QString nested;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 2)
            nested = failureOf(client, server.url(QStringLiteral("/")));
    });
    timer.start(50);
    EXPECT_EQ(client.post(server.url(QStringLiteral("/")), kFields), QStringLiteral("late"));
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(nested, QStringLiteral("Another request of this client is still waiting."));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(HttpClient, AbortAndQuittingEndAWaitingRequest)
{
    LocalHttpServer server;
    server.setMode(LocalHttpServer::Mode::NeverAnswer);
    HttpClient client;

    QTimer::singleShot(200, [&] { client.abort(); });
    EXPECT_EQ(failureOf(client, server.url(QStringLiteral("/"))), QStringLiteral("The request was cancelled."));

    // The program's own loop quits while the request waits inside it.
    QString failure;
    QTimer::singleShot(0, [&] { failure = failureOf(client, server.url(QStringLiteral("/"))); });
    QTimer::singleShot(200, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_TRUE(failure.endsWith(QStringLiteral("was cancelled."))) << failure.toStdString();
    EXPECT_FALSE(client.busy());
}

TEST(HttpClient, FormFieldsAreUrlEncoded)
{
    EXPECT_EQ(HttpClient::encodeForm({{QStringLiteral("rt"), QStringLiteral("0")}}), "rt=0");
    EXPECT_EQ(HttpClient::encodeForm({{QStringLiteral("a b"), QStringLiteral("x&y=z")}, {QStringLiteral("c"), {}}}),
              "a%20b=x%26y%3Dz&c=");
}

}  // namespace
