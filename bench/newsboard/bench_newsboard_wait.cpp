// The news request against hostile replies, with the thread's event loop watched meanwhile: for
// each reply, how long the request took, what it ended with, and the longest time the loop went
// without turning (a zero-interval timer stamps every turn), which is the longest the window
// would go without answering.
//
//   bench_newsboard_wait [--rounds N]
#include "FramedBodyServer.h"

#include "platform/PlatformError.h"
#include "platform/http/HttpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

using Framing = FramedBodyServer::Framing;
using Coding = FramedBodyServer::Coding;
using Reply = FramedBodyServer::Reply;

constexpr qint64 MiB = qint64{1024} * 1024;

struct Run {
    qint64 ms = 0;
    qint64 longestGapMs = 0;
    QString outcome;
};

Run measure(const Reply& reply, int readTimeoutMs)
{
    FramedBodyServer server(reply);
    platform::HttpClient client;
    client.setReadTimeoutMs(readTimeoutMs);
    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = 0;
    qint64 longest = 0;
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - lastTurn);
        lastTurn = now;
    });
    turns.start(0);
    Run run;
    try {
        run.outcome = QStringLiteral("body of %1 bytes").arg(client.post(server.url(), {{"rt", "0"}}).size());
    } catch (const platform::PlatformError& e) {
        run.outcome = e.description().left(90);
    }
    run.ms = clock.elapsed();
    run.longestGapMs = std::max(longest, run.ms - lastTurn);
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 3;
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at >= 0 && at + 1 < args.size())
        rounds = std::max(1, args[at + 1].toInt());

    struct Case {
        const char* name;
        Reply reply;
        int readTimeoutMs = 30000;
    };
    const Case cases[] = {
        {"1 MiB - 1, Content-Length", {.framing = Framing::ContentLength, .generatedBytes = MiB - 1}},
        {"1 MiB - 1, gzip chunked", {.framing = Framing::Chunked, .coding = Coding::Gzip, .generatedBytes = MiB - 1}},
        {"64 MiB, Content-Length", {.framing = Framing::ContentLength, .generatedBytes = 64 * MiB}},
        {"64 MiB, close-delimited", {.framing = Framing::CloseDelimited, .generatedBytes = 64 * MiB}},
        {"64 MiB, gzip chunked", {.framing = Framing::Chunked, .coding = Coding::Gzip, .generatedBytes = 64 * MiB}},
        {"flood of 100 Continue", {.interimFlood = true}},
        {"a header line of 10 MB", {.framing = Framing::ContentLength, .body = "T0s=", .padHeaderBytes = 10'000'000}},
        {"trailer lines without end", {.framing = Framing::Chunked, .body = "T0s=", .trailerFlood = true}},
        {"chunk extension without end", {.framing = Framing::Chunked, .body = "T0s=", .extensionFlood = true}},
        {"a trickle, 3 s bound",
         {.framing = Framing::ContentLength, .body = QByteArray(300, 'A'), .trickleMs = 200},
         3000},
    };
    for (const Case& c : cases) {
        qint64 worstGap = 0;
        for (int round = 0; round < rounds; ++round) {
            const Run run = measure(c.reply, c.readTimeoutMs);
            worstGap = std::max(worstGap, run.longestGapMs);
            std::printf("%-28s round %d: %6lld ms, longest unanswered %4lld ms, %s\n", c.name, round + 1,
                        static_cast<long long>(run.ms), static_cast<long long>(run.longestGapMs),
                        qPrintable(run.outcome));
        }
        std::printf("%-28s worst unanswered over %d rounds: %lld ms\n", c.name, rounds,
                    static_cast<long long>(worstGap));
    }
    return 0;
}
