// SendAgent pushing one file to the station stand-in on loopback, in hidden mode, beside socat
// moving the same bytes between two sockets in the same run. Wall time from start to the
// receiver's end, throughput, and each sender's peak resident memory.
//
//   bench_sendagent [--mib N] [--chunk-kib N] [--keep DIR]      (defaults: 1024 MiB, 64 KiB)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct Child {
    pid_t pid = -1;
    int status = 0;
    long maxRssKb = 0;
};

// Starts a program with its stdout going to `outFile` ("" keeps ours).
pid_t spawn(const QStringList& argv, const QString& outFile = QString())
{
    std::vector<QByteArray> bytes;
    for (const QString& a : argv)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> args;
    args.reserve(bytes.size() + 1);
    for (QByteArray& b : bytes)
        args.push_back(b.data());
    args.push_back(nullptr);
    const QByteArray out = outFile.toLocal8Bit();
    std::fflush(nullptr);  // or the child inherits what is still buffered
    const pid_t pid = fork();
    if (pid == 0) {
        if (!out.isEmpty())
            freopen(out.constData(), "w", stdout);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

Child reap(pid_t pid)
{
    Child c;
    c.pid = pid;
    rusage usage{};
    wait4(pid, &c.status, 0, &usage);
    c.maxRssKb = usage.ru_maxrss;
    return c;
}

int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

std::optional<int> waitForPortFile(const QString& path)
{
    for (int i = 0; i < 500; ++i) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray text = f.readAll().trimmed();
            if (!text.isEmpty())
                return text.toInt();
        }
        QThread::msleep(10);
    }
    return std::nullopt;
}

void report(const char* what, qint64 bytes, qint64 ms, long rssKb, bool ok)
{
    const double mib = bytes / 1048576.0;
    std::printf("%-34s %8.0f MiB %8.2f s %9.1f MiB/s   sender peak RSS %7.1f MiB%s\n", what, mib, ms / 1000.0,
                ms > 0 ? mib / (ms / 1000.0) : 0.0, rssKb / 1024.0, ok ? "" : "   FAILED");
}

bool exitedWell(const Child& c)
{
    return WIFEXITED(c.status) && WEXITSTATUS(c.status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto value = [&](const char* name, int fallback) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
    };
    const qint64 bytes = qint64(value("--mib", 1024)) * 1048576;
    const int chunkKib = value("--chunk-kib", 64);
    const qsizetype keepAt = args.indexOf(QStringLiteral("--keep"));

    if (bytes > 2147483647) {
        std::fprintf(stderr, "bench_sendagent: at most 2047 MiB fit the push header\n");
        return 1;
    }
    QTemporaryDir tmp;
    const QString dir = keepAt >= 0 && keepAt + 1 < args.size() ? args.at(keepAt + 1) : tmp.path();
    QDir().mkpath(dir);
    // A sparse file: its bytes come from memory, so the figures are those of the transfer.
    const QString file = dir + QStringLiteral("/bench.bin");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(bytes)) {
            std::fprintf(stderr, "bench_sendagent: cannot make %s\n", qPrintable(file));
            return 1;
        }
    }
    std::printf("%lld bytes on loopback, SendAgent chunks of %d KiB, socat blocks of %d KiB\n",
                static_cast<long long>(bytes), chunkKib, chunkKib);

    // SendAgent to the station stand-in, which counts the bytes and stores nothing.
    const QString portFile = dir + QStringLiteral("/station.port");
    QFile::remove(portFile);
    const pid_t station = spawn({QStringLiteral(STATION_EXE), QStringLiteral("receive"), QStringLiteral("--discard"),
                                 QStringLiteral("--once"), QStringLiteral("--port-file"), portFile},
                                dir + QStringLiteral("/station.out"));
    const std::optional<int> port = waitForPortFile(portFile);
    if (!port) {
        std::fprintf(stderr, "bench_sendagent: the station stand-in did not start\n");
        return 1;
    }
    const QString line = QStringList{QStringLiteral(ROVU_SENDAGENT_TOKEN), QStringLiteral("127.0.0.1"), file,
                                     QString::number(chunkKib), QString::number(*port), dir + u'/', QString(),
                                     QStringLiteral("bench"), QStringLiteral("C:\\"), QStringLiteral("True")}
                             .join(QStringLiteral("**"));
    QElapsedTimer clock;
    clock.start();
    const Child sender = reap(spawn({QStringLiteral(SENDAGENT_EXE), line}));
    const Child receiver = reap(station);
    const qint64 sendAgentMs = clock.elapsed();
    report("SendAgent -> station stand-in", bytes, sendAgentMs, sender.maxRssKb,
           exitedWell(sender) && exitedWell(receiver));

    // socat between two sockets: the loopback's own speed for the same bytes.
    const int socatPort = freePort();
    const QString block = QString::number(chunkKib * 1024);
    const pid_t sink = spawn({QStringLiteral("socat"), QStringLiteral("-u"), QStringLiteral("-b"), block,
                              QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(socatPort),
                              QStringLiteral("OPEN:/dev/null")});
    QThread::msleep(200);
    clock.restart();
    const Child socatSender = reap(spawn({QStringLiteral("socat"), QStringLiteral("-u"), QStringLiteral("-b"), block,
                                          QStringLiteral("OPEN:%1").arg(file),
                                          QStringLiteral("TCP:127.0.0.1:%1").arg(socatPort)}));
    const Child socatSink = reap(sink);
    report("socat -> socat", bytes, clock.elapsed(), socatSender.maxRssKb,
           exitedWell(socatSender) && exitedWell(socatSink));
    return 0;
}
