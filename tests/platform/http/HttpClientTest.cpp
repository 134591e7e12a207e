#include "platform/http/HttpClient.h"

#include "FramedBodyServer.h"
#include "LocalHttpServer.h"
#include "support/Eventually.h"

#include "platform/PlatformError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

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
        {"length of 10^12", "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\nAAAA", "is larger than 1000 bytes."},
        {"length of 10^30", "HTTP/1.1 200 OK\r\nContent-Length: 1" + QByteArray(30, '0') + "\r\n\r\n",
         "is larger than 1000 bytes."},
        {"endless header", "HTTP/1.1 200 OK\r\nX-Pad: " + QByteArray(200000, 'A'), "is larger than 1000 bytes."},
        {"no HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", "is no HTTP reply."},
        {"unknown coding", LocalHttpServer::response(200, "OK", "T0s=", "Content-Encoding: br\r\n"),
         "in a coding this client does not read (br)."},
        {"broken gzip", LocalHttpServer::response(200, "OK", "T0s=T0s=T0s=", "Content-Encoding: gzip\r\n"),
         "is broken or incomplete."},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nT0s=\r\n0\r\n\r\n",
         "is no HTTP reply."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        server.setResponse(c.response);
        HttpClient client;
        client.setMaxReplyBytes(1000);
        const QString failure = failureOf(client, server.url(QStringLiteral("/news/na.php")));
        EXPECT_TRUE(failure.contains(QLatin1String(c.expected))) << failure.toStdString();
        // A redirect is reported, never followed.
        EXPECT_EQ(server.requests().size(), 1);
    }
}

TEST(HttpClient, ABodyIsReadHoweverItIsFramedOrCompressed)
{
    using Framing = FramedBodyServer::Framing;
    // More than one read of the connection, less than the bound.
    constexpr qint64 Served = 300000;
    const Framing framings[] = {Framing::ContentLength,  Framing::Chunked,    Framing::OneChunk,
                                Framing::CloseDelimited, Framing::GzipLength, Framing::GzipChunked};
    for (const Framing framing : framings) {
        SCOPED_TRACE(static_cast<int>(framing));
        FramedBodyServer server(framing, Served);
        HttpClient client;
        const QString body = client.post(server.url(), kFields);
        EXPECT_EQ(body.size(), Served);
        EXPECT_EQ(body.count(u'A'), Served);
    }
}

TEST(HttpClient, AnInterimReplyIsFollowedByTheRealOne)
{
    LocalHttpServer server;
    server.setResponse("HTTP/1.1 100 Continue\r\n\r\n" + LocalHttpServer::response(200, "OK", "T0s="));
    HttpClient client;
    EXPECT_EQ(client.post(server.url(QStringLiteral("/")), kFields), QStringLiteral("T0s="));
}

TEST(HttpClient, ABodyBeyondTheBoundWithoutLengthFails)
{
    LocalHttpServer server;
    server.setResponse("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(5000, 'A'));
    HttpClient client;
    client.setMaxReplyBytes(1000);
    EXPECT_TRUE(failureOf(client, server.url(QStringLiteral("/"))).contains(QLatin1String("larger than 1000")));
}

// A field of /proc/self/status in KiB (VmRSS, VmHWM), or -1.
qint64 statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string name;
    qint64 value = -1;
    while (status >> name) {
        if (name == field + ':' && status >> value)
            return value;
        status.ignore(4096, '\n');
    }
    return -1;
}

// Starts the peak resident memory (VmHWM) afresh from what is resident now.
bool resetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return !clear.fail();
}

TEST(HttpClient, ABodyOverTheBoundIsRefusedAsItArrivesHoweverItIsFramed)
{
    using Framing = FramedBodyServer::Framing;
    constexpr qint64 Served = qint64{64} * 1024 * 1024;
    // Far below what gathering the body whole takes, far above what reading to the bound does.
    constexpr qint64 PeakGrowthBoundKiB = qint64{16} * 1024;
    struct Case {
        const char* name;
        Framing framing;
        bool compressed;
    };
    const Case cases[] = {
        {"Content-Length", Framing::ContentLength, false},         {"chunked", Framing::Chunked, false},
        {"chunked, one chunk", Framing::OneChunk, false},          {"close-delimited", Framing::CloseDelimited, false},
        {"gzip, small Content-Length", Framing::GzipLength, true}, {"gzip, chunked", Framing::GzipChunked, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramedBodyServer server(c.framing, Served);
        QString failure;
        qint64 grownKiB = 0;
        {
            HttpClient client;
            ASSERT_TRUE(resetPeakMemory());
            const qint64 before = statusKiB("VmRSS");
            failure = failureOf(client, server.url());
            grownKiB = statusKiB("VmHWM") - before;
        }

        EXPECT_EQ(failure.toStdString(), QStringLiteral("The reply from 127.0.0.1:%1 is larger than 1048576 bytes.")
                                             .arg(server.url().port())
                                             .toStdString());
        EXPECT_LT(grownKiB, PeakGrowthBoundKiB);
        EXPECT_TRUE(testsupport::eventually([&] { return server.finished(); }, 30000));
        EXPECT_TRUE(server.clientWent());
        // The client stopped reading: most of the body was never sent.
        if (!c.compressed) {
            EXPECT_LT(server.bodyBytesSent(), Served / 2);
        }
    }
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
