/*
 * Sends posts through HttpClient to servers on the loopback address and checks either the text
 * that comes back or the message of the PlatformError thrown. LocalHttpServer shares the test's
 * thread, so it can answer only because a waiting post keeps the event loop running;
 * FramedBodyServer has a thread of its own and keeps the raw request for comparison. Expected
 * failures go through failureOf, which turns the exception into a string, so an empty string there
 * means that the post succeeded.
 */
#include "platform/http/HttpClient.h"

#include "FramedBodyServer.h"
#include "LocalHttpServer.h"
#include "support/Eventually.h"

#include "platform/PlatformError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>


namespace {

using platform::HttpClient;

// Encodes to "rt=0": the four bytes that the checks of Content-Length and of the request's end
// count on.
const HttpClient::FormFields kFields = {{QStringLiteral("rt"), QStringLiteral("0")}};

// The failure text of a post, or "" when it succeeded.
QString failureOf(HttpClient& client, const QUrl& url)
{
    try {
        client.post(url, kFields);
    } catch (const platform::PlatformError& e) {
        // A wrong source is recorded as a test failure, but the description is still returned for
        // the caller's own comparison. Exceptions of other types are not caught here.
        EXPECT_EQ(e.source(), QLatin1String(platform::HttpErrorSource));
        return e.description();
    }
    return QString();
}

TEST(HttpClient, PostsTheFormOverHttp11WithItsHeadersAndReturnsTheBody)
{
    FramedBodyServer server(FramedBodyServer::Reply{.body = "T0s="});
    HttpClient client;
    client.setRequestHeader("Cache-Control", "no-cache");

    EXPECT_EQ(client.post(server.url(), kFields), QStringLiteral("T0s="));
    const QByteArray request = server.request();
    // Splitting at the LF alone leaves the CR on each line but the last, which is why the request
    // line is compared with a trailing "\r" and header values are trimmed.
    const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
    EXPECT_EQ(lines.value(0), "POST /news/na.php HTTP/1.1\r");
    // Joins the values of every line with that name, so a header sent twice would read "a|b" and
    // fail the comparison, and a missing one gives an empty value.
    const auto header = [&](const QByteArray& name) {
        QByteArrayList values;
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                values << line.mid(colon + 1).trimmed();
        }
        return values.join('|');
    };
    EXPECT_EQ(header("Host"), "127.0.0.1:" + QByteArray::number(server.url().port()));
    EXPECT_EQ(header("Cache-Control"), "no-cache");
    EXPECT_EQ(header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(header("Content-Length"), "4");
    EXPECT_EQ(header("User-Agent"), HttpClient::DefaultUserAgent);
    EXPECT_TRUE(header("Accept-Encoding").contains("gzip")) << header("Accept-Encoding").toStdString();
    // The body must follow the blank line directly, with nothing after it.
    EXPECT_TRUE(request.endsWith("\r\n\r\nrt=0")) << request.toStdString();
    EXPECT_FALSE(client.busy());
}

TEST(HttpClient, NoProxyIsUsedWhateverTheEnvironmentSays)
{
    LocalHttpServer proxy;
    proxy.setResponse(LocalHttpServer::response(200, "OK", "from the proxy"));
    const QByteArray proxyUrl = proxy.url(QStringLiteral("/")).toString().toLatin1();
    const char* names[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
    // The variables are set before the client is constructed, so a client that read them then or
    // at the request would go to the proxy.
    for (const char* name : names)
        qputenv(name, proxyUrl);
    // Runs on every way out of the test, so that later tests in this process do not see the proxy.
    const auto restore = qScopeGuard([&] {
        for (const char* name : names)
            qunsetenv(name);
    });
    FramedBodyServer server(FramedBodyServer::Reply{.body = "T0s="});
    HttpClient client;
    EXPECT_EQ(client.post(server.url(), kFields), QStringLiteral("T0s="));
    EXPECT_TRUE(proxy.requests().isEmpty());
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
    // The single byte E9 becomes the one character U+00E9. As UTF-8 it would be an incomplete
    // sequence.
    EXPECT_EQ(client.post(server.url(QStringLiteral("/")), kFields), QStringLiteral("\u00E9"));
}

TEST(HttpClient, EmptyBodyWithSuccessIsTheEmptyText)
{
    LocalHttpServer server;
    server.setResponse(LocalHttpServer::response(200, "OK", ""));
    HttpClient client;
    // A null and an empty QString compare equal, so either one passes.
    EXPECT_EQ(client.post(server.url(QStringLiteral("/")), kFields), QString());
}

TEST(HttpClient, FailuresCarryTheClientsOwnMessage)
{
    struct Case {
        const char* name;
        QByteArray response;
        const char* expected;
    };
    // The limit is set to 1000 bytes below. The reply declaring 10^12 bytes sends just four, so
    // its message has to come from the declared length and not from counting what arrived. For "no
    // HTTP" just the start of the message is compared.
    const Case cases[] = {
        {"not found", LocalHttpServer::response(404, "Not Found", "T0s="), "answered 404."},
        {"server error", LocalHttpServer::response(500, "Internal Server Error", ""), "answered 500."},
        {"redirect", LocalHttpServer::response(302, "Found", "", "Location: /elsewhere\r\n"),
         "answered 302. Redirections are not followed."},
        {"too large", LocalHttpServer::response(200, "OK", QByteArray(2000, 'A')), "is larger than 1000 bytes."},
        {"length of 10^12", "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\nAAAA", "is larger than 1000 bytes."},
        {"no HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", "failed: "},
        {"no reply at all", {}, "was closed before the reply was complete."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        server.setResponse(c.response);
        // An empty response stands for a connection closed without a reply. No request is recorded
        // in that mode, hence "at most one" below instead of exactly one.
        if (c.response.isEmpty())
            server.setMode(LocalHttpServer::Mode::CloseAtOnce);
        HttpClient client;
        client.setMaxReplyBytes(1000);
        const QString failure = failureOf(client, server.url(QStringLiteral("/news/na.php")));
        EXPECT_TRUE(failure.contains(QLatin1String(c.expected))) << failure.toStdString();
        // A redirect is reported, never followed.
        EXPECT_LE(server.requests().size(), 1);
    }
}

// A port of that loopback address where nothing listens.
quint16 closedPort(const QHostAddress& address)
{
    // Port 0 lets the system pick a free port. The probe closes when it goes out of scope, so a
    // later connection to that port is refused. A result of 0 means that the address could not be
    // listened on, as where IPv6 is missing.
    QTcpServer probe;
    if (!probe.listen(address, 0))
        return 0;
    return probe.serverPort();
}

TEST(HttpClient, TheHostIsNamedInTheFailureAsAnAddressWritesIt)
{
    const quint16 v4 = closedPort(QHostAddress::LocalHost);
    const quint16 v6 = closedPort(QHostAddress::LocalHostIPv6);
    ASSERT_NE(v4, 0);
    ASSERT_NE(v6, 0);
    // One client goes through all four failures, so each must leave it fit for the next request.
    HttpClient client;
    EXPECT_EQ(failureOf(client, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(v4))),
              QStringLiteral("Connection to 127.0.0.1:%1 refused.").arg(v4));
    EXPECT_EQ(failureOf(client, QUrl(QStringLiteral("http://[::1]:%1/").arg(v6))),
              QStringLiteral("Connection to [::1]:%1 refused.").arg(v6));
    // The top-level name "invalid" is reserved and never resolves.
    EXPECT_EQ(failureOf(client, QUrl(QStringLiteral("http://no-such-host.invalid/"))),
              QStringLiteral("Host no-such-host.invalid not found."));
    // The port is the closed one from above, yet the message speaks of the scheme: the address is
    // judged before a connection is tried.
    EXPECT_EQ(failureOf(client, QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(v4))),
              QStringLiteral("Only plain http addresses with a host are requested, not https://127.0.0.1:%1/.").arg(v4));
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
    EXPECT_EQ(failure,
              QStringLiteral("No reply from 127.0.0.1:%1 within 0.3 seconds.").arg(server.url(QString()).port()));
    // Far above the 300 ms timeout, to leave room for a slow machine.
    EXPECT_LT(elapsed.elapsed(), 10000);
    EXPECT_FALSE(client.busy());
}

TEST(HttpClient, TheCallersEventsRunWhileItWaitsAndASecondRequestIsRefused)
{
    LocalHttpServer server;
    server.setResponse(LocalHttpServer::response(200, "OK", "late"));
    // At one tick every 50 ms, a reply held back for 600 ms leaves time for about twelve ticks.
    // The second, at about 100 ms, falls well inside the wait.
    server.setDelayMs(600);
    HttpClient client;

    int ticks = 0;
    QString nested;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // This post starts from within the outer post's event loop, on the same client. Comparing
        // with 2 makes it happen once.
        if (++ticks == 2)
            nested = failureOf(client, server.url(QStringLiteral("/")));
    });
    timer.start(50);
    EXPECT_EQ(client.post(server.url(QStringLiteral("/")), kFields), QStringLiteral("late"));
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(nested, QStringLiteral("Another request of this client is still waiting."));
    // The refused request never reached the server.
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
    // The zero timer fires once exec() runs, so the post waits in a loop nested in the program's
    // own. quit() ends both: the post returns first and sets failure, then exec() returns.
    QTimer::singleShot(0, [&] { failure = failureOf(client, server.url(QStringLiteral("/"))); });
    QTimer::singleShot(200, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_TRUE(failure.endsWith(QStringLiteral("was cancelled."))) << failure.toStdString();
    EXPECT_FALSE(client.busy());
}

TEST(HttpClient, FormFieldsAreUrlEncoded)
{
    EXPECT_EQ(HttpClient::encodeForm({{QStringLiteral("rt"), QStringLiteral("0")}}), "rt=0");
    // A blank becomes "%20" and not "+". "&" and "=" inside a value are escaped so that they
    // cannot pass for separators, and an empty value keeps its equals sign.
    EXPECT_EQ(HttpClient::encodeForm({{QStringLiteral("a b"), QStringLiteral("x&y=z")}, {QStringLiteral("c"), {}}}),
              "a%20b=x%26y%3Dz&c=");
}

}  // namespace
