// SendAgent pushing one file on loopback in hidden mode, beside socat sending the same file, both
// to one receiver that drops the bytes, in rounds of alternating order after the file was read
// once. Wall time from a sender's start until it has exited and the receiver has read to the
// end: min, median and max, each sender's peak resident memory, and the spread of SendAgent's
// time over socat's in each round, which tells how much of the figure the machine's load makes.
//
//   bench_sendagent [--mib N] [--chunk-kib N] [--rounds N] [--keep DIR]   (1024 MiB, 64 KiB, 7)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QFileInfo>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>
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

// One receiver for every sender: accepts connections one after the other, reads each to its end
// and drops the bytes. Like a station, it closes a connection once the bytes it was told to
// expect have come, and a sender that stops early ends it sooner. Each connection's byte count
// lands in `done`.
class Receiver {
public:
    Receiver()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("cannot listen");
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~Receiver()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    int port() const { return m_port; }
    // The size of the next connection, told before its sender starts.
    void expect(qint64 bytes)
    {
        std::lock_guard lock(m_mutex);
        m_expected.push_back(bytes);
        m_cv.notify_all();
    }
    // Bytes of the next connection, once it has ended.
    qint64 next()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_done.empty(); });
        const qint64 n = m_done.front();
        m_done.erase(m_done.begin());
        return n;
    }

private:
    void run()
    {
        std::vector<char> buffer(std::size_t{1} << 20);
        for (;;) {
            const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                return;
            qint64 expected = 0;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [this] { return !m_expected.empty(); });
                expected = m_expected.front();
                m_expected.erase(m_expected.begin());
            }
            qint64 total = 0;
            for (ssize_t n; total < expected && (n = ::read(c, buffer.data(), buffer.size())) > 0;)
                total += n;
            ::close(c);
            std::lock_guard lock(m_mutex);
            m_done.push_back(total);
            m_cv.notify_all();
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<qint64> m_done;
    std::vector<qint64> m_expected;
};

struct Round {
    qint64 ms = 0;
    long rssKb = 0;
    bool ok = false;
};

// One sender to the receiver: from its start until it has exited and the receiver has read its
// connection to the end.
Round timeSender(const QStringList& argv, Receiver& receiver, qint64 expectedBytes)
{
    receiver.expect(expectedBytes);
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = spawn(argv);
    const qint64 got = receiver.next();
    const Child child = reap(pid);
    return Round{clock.elapsed(), child.maxRssKb,
                 WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0 && got == expectedBytes};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void report(const char* what, qint64 bytes, const std::vector<Round>& rounds)
{
    std::vector<double> seconds;
    long rssKb = 0;
    bool ok = true;
    for (const Round& r : rounds) {
        seconds.push_back(r.ms / 1000.0);
        rssKb = std::max(rssKb, r.rssKb);
        ok = ok && r.ok;
    }
    const double mib = bytes / 1048576.0;
    const double med = median(seconds);
    std::printf("%-10s s min %6.3f  median %6.3f  max %6.3f   %8.1f MiB/s at the median   peak RSS %6.1f MiB%s\n", what,
                *std::min_element(seconds.begin(), seconds.end()), med,
                *std::max_element(seconds.begin(), seconds.end()), mib / med, rssKb / 1024.0, ok ? "" : "   FAILED");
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
    const int rounds = value("--rounds", 7);
    const qsizetype keepAt = args.indexOf(QStringLiteral("--keep"));

    if (bytes > 2147483647) {
        std::fprintf(stderr, "bench_sendagent: at most 2047 MiB fit the push header\n");
        return 1;
    }
    QTemporaryDir tmp;
    const QString dir = keepAt >= 0 && keepAt + 1 < args.size() ? args.at(keepAt + 1) : tmp.path();
    QDir().mkpath(dir);
    const QString file = dir + QStringLiteral("/bench.bin");
    {
        // Real bytes on disk, then read once: both senders then find them in the page cache.
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "bench_sendagent: cannot make %s\n", qPrintable(file));
            return 1;
        }
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char(i * 131 + i / 4099);
        for (qint64 left = bytes; left > 0; left -= block.size())
            f.write(block.constData(), std::min<qint64>(left, block.size()));
        f.close();
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        while (!f.read(1 << 20).isEmpty()) {
        }
    }
    Receiver receiver;
    const QString fileName = QFileInfo(file).fileName();
    const qint64 header = QByteArray::number(bytes).size() + 1 + 3 + 2 + fileName.size() + 1;  // "C*\" as dest
    std::printf("%lld bytes on loopback to one receiver, %d rounds in alternating order; SendAgent chunks and socat "
                "blocks of %d KiB\n",
                static_cast<long long>(bytes), rounds, chunkKib);

    const QStringList sendAgent{QStringLiteral(SENDAGENT_EXE),
                                QStringList{QStringLiteral(ROVU_SENDAGENT_TOKEN), QStringLiteral("127.0.0.1"), file,
                                            QString::number(chunkKib), QString::number(receiver.port()), dir + u'/',
                                            QString(), QStringLiteral("bench"), QStringLiteral("C:\\"),
                                            QStringLiteral("True")}
                                    .join(QStringLiteral("**"))};
    const QStringList socat{QStringLiteral("socat"),
                            QStringLiteral("-u"),
                            QStringLiteral("-b"),
                            QString::number(chunkKib * 1024),
                            QStringLiteral("OPEN:%1").arg(file),
                            QStringLiteral("TCP:127.0.0.1:%1").arg(receiver.port())};
    std::vector<Round> agentRounds;
    std::vector<Round> socatRounds;
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            agentRounds.push_back(timeSender(sendAgent, receiver, bytes + header));
            socatRounds.push_back(timeSender(socat, receiver, bytes));
        } else {
            socatRounds.push_back(timeSender(socat, receiver, bytes));
            agentRounds.push_back(timeSender(sendAgent, receiver, bytes + header));
        }
    }
    report("SendAgent", bytes, agentRounds);
    report("socat", bytes, socatRounds);
    std::vector<double> ratios;
    ratios.reserve(size_t(rounds));
    for (int r = 0; r < rounds; ++r)
        ratios.push_back(double(agentRounds[size_t(r)].ms) / double(std::max<qint64>(1, socatRounds[size_t(r)].ms)));
    // The pair of a round shares the machine's load of the moment; the spread shows how much of
    // the figure is that load.
    std::printf("SendAgent / socat time over %d rounds: min %.2fx  median %.2fx  max %.2fx\n", rounds,
                *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
