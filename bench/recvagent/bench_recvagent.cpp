// Many stations uploading to RecvAgent at once, beside socat receiving the same bytes in the
// same run: throughput and peak memory of each receiver.
//
//   bench_recvagent [--stations N] [--max-mib N] [--big-mib N] [--seed N] [--dir DIR]
//
// Every station is a station stand-in process (upload mode). The sizes are random: most below
// 4 MiB, some up to --max-mib, one station sends exactly --max-mib, and one more sends --big-mib.
// RecvAgent's time ends when every station has seen it close the connection (each file is
// complete and stored under its name); socat's when every byte is in its files. Memory is
// RecvAgent's peak resident size, and for socat the peak, sampled every 100 ms, of the
// proportional resident sizes summed over its processes (one listener, one child and one cat
// per connection).
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr std::int64_t kMiB = std::int64_t{1024} * 1024;

struct Upload {
    QString source;
    QString name;
    std::int64_t size = 0;
};

struct Figures {
    double seconds = 0;
    double bigSeconds = 0;  // when the big upload was done
    std::int64_t peakKb = 0;
    int failures = 0;
};

std::int64_t argValue(const QStringList& args, const QString& name, std::int64_t fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toLongLong() : fallback;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

bool waitListening(quint16 port)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(100)) {
            s.abort();
            return true;
        }
        QThread::msleep(25);
    }
    return false;
}

// A file of `size` pseudo-random bytes.
void makeSource(const QString& path, std::int64_t size, std::uint64_t seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    std::vector<std::uint64_t> block(kMiB / 8);
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::int64_t left = size; left > 0;) {
        for (auto& w : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = x;
        }
        const std::int64_t n = std::min<std::int64_t>(left, kMiB);
        f.write(reinterpret_cast<const char*>(block.data()), n);
        left -= n;
    }
}

// A field of /proc/PID/<file>, in kB.
std::int64_t fieldKb(qint64 pid, const char* field, const char* file = "status")
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Proportional resident size of a process and all its descendants: pages they share are
// counted once in all.
std::int64_t treeRssKb(qint64 root)
{
    QHash<qint64, qint64> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        parents.insert(pid, fields.value(1).toLongLong());
    }
    std::int64_t total = 0;
    for (auto it = parents.begin(); it != parents.end(); ++it) {
        for (qint64 p = it.key(); p > 1; p = parents.value(p, 0)) {
            if (p == root) {
                total += fieldKb(it.key(), "Pss:", "smaps_rollup");
                break;
            }
        }
    }
    return total;
}

std::int64_t storedBytes(const QString& folder)
{
    std::int64_t total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

bool sameContent(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(4 * kMiB) != fb.read(4 * kMiB))
            return false;
    }
    return true;
}

// Starts one station per upload; `done` tells when the receiver has everything.
Figures runStations(const QString& station, quint16 port, const std::vector<Upload>& uploads,
                    const std::function<bool(const std::vector<std::unique_ptr<QProcess>>&)>& done,
                    const std::function<bool(const QProcess& big)>& bigDone,
                    const std::function<std::int64_t()>& sampleKb)
{
    Figures figures;
    std::vector<std::unique_ptr<QProcess>> stations;
    QElapsedTimer clock;
    clock.start();
    for (const Upload& u : uploads) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(station, {QStringLiteral("upload"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("--port"), QString::number(port), QStringLiteral("--file"), u.source,
                           QStringLiteral("--name"), u.name});
        stations.push_back(std::move(p));
    }
    const QProcess* big = stations.back().get();
    int polls = 0;
    while (!done(stations)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (auto& p : stations)
            p->waitForFinished(0);
        if (figures.bigSeconds == 0 && bigDone(*big))
            figures.bigSeconds = double(clock.nsecsElapsed()) / 1e9;
        if (++polls % 5 == 0)
            figures.peakKb = std::max(figures.peakKb, sampleKb());
        QThread::msleep(20);
    }
    figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    if (figures.bigSeconds == 0)
        figures.bigSeconds = figures.seconds;  // it ended with the last poll
    figures.peakKb = std::max(figures.peakKb, sampleKb());
    for (auto& p : stations) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            p->waitForFinished(5000);
        } else if (p->exitCode() != 0) {
            ++figures.failures;
        }
    }
    return figures;
}

void report(const char* receiver, const Figures& f, std::int64_t bytes, std::size_t files)
{
    std::printf("%-10s %6zu %10.1f %9.2f %10.1f %13.1f %18.1f %9d\n", receiver, files, double(bytes) / kMiB, f.seconds,
                double(bytes) / kMiB / f.seconds, f.bigSeconds, double(f.peakKb) / 1024.0, f.failures);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int stationCount = int(argValue(args, QStringLiteral("--stations"), 200));
    const std::int64_t maxMiB = argValue(args, QStringLiteral("--max-mib"), 64);
    const std::int64_t bigMiB = argValue(args, QStringLiteral("--big-mib"), 1024);
    const auto seed = std::uint64_t(argValue(args, QStringLiteral("--seed"), 1));
    const qsizetype dirArg = args.indexOf(QStringLiteral("--dir"));
    QTemporaryDir work(dirArg >= 0 && dirArg + 1 < args.size() ? args.at(dirArg + 1) + QStringLiteral("/bench-XXXXXX")
                                                               : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    if (!work.isValid())
        qFatal("no work folder");
    const QString root = work.path() + u'/';
    for (const char* sub : {"src", "RecvAgent", "recv", "socat"})
        QDir().mkpath(root + QLatin1String(sub));

    // The uploads: sizes drawn once per seed.
    std::mt19937_64 random(seed);
    std::vector<Upload> uploads;
    std::int64_t total = 0;
    for (int i = 0; i <= stationCount; ++i) {
        std::int64_t size;
        if (i == stationCount)
            size = bigMiB * kMiB;
        else if (i == 0)
            size = maxMiB * kMiB;
        else if (random() % 100 < 15)
            size = std::int64_t(4 * kMiB + random() % std::uint64_t((maxMiB - 4) * kMiB));
        else
            size = std::int64_t(1024 + random() % std::uint64_t(4 * kMiB));
        Upload u;
        u.name = QStringLiteral("station%1.bin").arg(i, 3, 10, QLatin1Char('0'));
        u.source = root + QStringLiteral("src/") + u.name;
        u.size = size;
        makeSource(u.source, size, seed + std::uint64_t(i));
        total += size;
        uploads.push_back(u);
    }
    std::int64_t wireBytes = 0;
    for (const Upload& u : uploads)
        wireBytes += u.size + QByteArray::number(u.size).size() + 1 + u.name.size() + 1;
    std::printf("%zu uploads at once, %.1f MiB in all (the largest %lld MiB), work folder %s\n", uploads.size(),
                double(total) / kMiB, static_cast<long long>(bigMiB), qPrintable(root));

    // RecvAgent, from a folder of its own.
    const QString exe = root + QStringLiteral("RecvAgent/RecvAgent");
    QFile::copy(QStringLiteral(RECVAGENT_EXE), exe);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root);
    const quint16 recvPort = freePort();
    QProcess agent;
    agent.setProcessEnvironment(env);
    agent.start(exe, {QStringLiteral("%1*%2*%3")
                          .arg(QStringLiteral(ROVU_RECVAGENT_TOKEN))
                          .arg(recvPort)
                          .arg(root + QStringLiteral("recv/"))});
    if (!agent.waitForStarted() || !waitListening(recvPort))
        qFatal("RecvAgent does not listen");
    const qint64 agentPid = agent.processId();
    const Figures recv = runStations(
        QStringLiteral(STATION_EXE), recvPort, uploads,
        [](const std::vector<std::unique_ptr<QProcess>>& stations) {
            return std::all_of(stations.begin(), stations.end(),
                               [](const auto& p) { return p->state() == QProcess::NotRunning; });
        },
        [](const QProcess& big) { return big.state() == QProcess::NotRunning; },
        [agentPid] { return fieldKb(agentPid, "VmHWM:"); });
    ::kill(pid_t(agentPid), SIGTERM);
    agent.waitForFinished(10000);

    int wrong = 0;
    for (const Upload& u : uploads) {
        if (QFileInfo(root + QStringLiteral("recv/") + u.name).size() != u.size)
            ++wrong;
    }
    for (const std::size_t i : {std::size_t(0), std::size_t(1), uploads.size() / 2, uploads.size() - 1}) {
        if (!sameContent(uploads[i].source, root + QStringLiteral("recv/") + uploads[i].name))
            ++wrong;
    }
    QDir(root + QStringLiteral("recv")).removeRecursively();

    // socat: one file per connection, the header bytes included.
    const quint16 socatPort = freePort();
    QProcess socat;
    socat.start(QStringLiteral("socat"),
                {QStringLiteral("-u"), QStringLiteral("TCP-LISTEN:%1,reuseaddr,fork,backlog=1024").arg(socatPort),
                 QStringLiteral("SYSTEM:exec cat >%1$SOCAT_PEERPORT").arg(root + QStringLiteral("socat/"))});
    if (!socat.waitForStarted() || !waitListening(socatPort))
        qFatal("socat does not listen");
    const qint64 socatPid = socat.processId();
    const QString socatFolder = root + QStringLiteral("socat");
    // The stations wait for a close that socat never makes: its time ends with its last byte.
    const Figures plain = runStations(
        QStringLiteral(STATION_EXE), socatPort, uploads,
        [&](const std::vector<std::unique_ptr<QProcess>>&) { return storedBytes(socatFolder) >= wireBytes; },
        [&](const QProcess&) {
            QDirIterator it(socatFolder, QDir::Files);
            while (it.hasNext()) {
                it.next();
                if (it.fileInfo().size() >= uploads.back().size)
                    return true;
            }
            return false;
        },
        [socatPid] { return treeRssKb(socatPid); });
    socat.terminate();
    socat.waitForFinished(10000);

    std::printf("\n%-10s %6s %10s %9s %10s %13s %18s %9s\n", "receiver", "files", "MiB", "seconds", "MiB/s",
                "big done (s)", "peak memory (MiB)", "failures");
    report("RecvAgent", recv, total, uploads.size());
    report("socat", plain, wireBytes, uploads.size());
    std::printf("\nRecvAgent stored %s (%d wrong).\n",
                wrong == 0 && recv.failures == 0 ? "every file exactly" : "NOT every file", wrong);
    return wrong == 0 && recv.failures == 0 ? 0 : 1;
}
