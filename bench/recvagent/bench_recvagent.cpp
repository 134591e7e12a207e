// Many stations uploading to RecvAgent at once, beside socat receiving the same bytes in the
// same run: throughput and peak memory of each receiver; then RecvAgent's memory with every slot
// taken.
//
//   bench_recvagent [--stations N] [--max-mib N] [--big-mib N] [--rounds N] [--seed N] [--dir DIR]
//                   [--held-mib N] [--held-only]
//
// Every station is a station stand-in process (upload mode). The sizes are random: most below
// 4 MiB, some up to --max-mib, one station sends exactly --max-mib, and one more sends --big-mib.
// RecvAgent's time ends when every station has seen it close the connection (each file is
// complete and stored under its name); socat's when every byte is in its files. Memory is
// RecvAgent's peak resident size, and for socat the peak, sampled every 100 ms, of the
// proportional resident sizes summed over its processes (one listener, one child and one cat
// per connection). The two take turns for --rounds rounds (3), each printed, then the range over
// them; before them, what the disk gives one file written plainly and synced before its close.
//
// Every slot taken: 16 addresses hold 16 connections each with an unfinished header, and a
// station from a 17th address announces --held-mib MiB (800; 0 leaves this out) and sends
// for as long as it can. Once it has handed nothing over for 3 s, the holders close; it then
// sends the rest and RecvAgent stores it. Printed: what it handed over while the slots were
// taken, RecvAgent's peak resident size then and over the whole, and whether the file is whole.
// --held-only runs this alone.
#include "support/LoopbackStations.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <random>
#include <thread>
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

// Writes `size` bytes to `path` in 1 MiB blocks, with fsync before the close when `sync`; MiB/s.
double diskMiBs(const QString& path, std::int64_t size, bool sync)
{
    const std::vector<char> block(std::size_t(kMiB), '\x5a');
    QElapsedTimer clock;
    clock.start();
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        qFatal("cannot write %s", qPrintable(path));
    for (std::int64_t left = size; left > 0; left -= kMiB) {
        if (::write(fd, block.data(), block.size()) != ssize_t(block.size()))
            qFatal("cannot write %s", qPrintable(path));
    }
    if (sync)
        ::fsync(fd);
    ::close(fd);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QFile::remove(path);
    return double(size) / kMiB / seconds;
}

// Starts one station per upload, each from a loopback address of its own as stations come;
// `done` tells when the receiver has everything.
Figures runStations(const QString& station, quint16 port, const std::vector<Upload>& uploads,
                    const std::function<bool(const std::vector<std::unique_ptr<QProcess>>&)>& done,
                    const std::function<bool(const QProcess& big)>& bigDone,
                    const std::function<std::int64_t()>& sampleKb, bool receiverCloses)
{
    Figures figures;
    std::vector<std::unique_ptr<QProcess>> stations;
    QElapsedTimer clock;
    clock.start();
    for (const Upload& u : uploads) {
        auto p = std::make_unique<QProcess>();
        // A receiver that never closes is not the stations' failure: they are not heard then.
        if (receiverCloses)
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        else
            p->setStandardErrorFile(QProcess::nullDevice());
        const QString from = QHostAddress(quint32(0x7F010001 + stations.size())).toString();
        p->start(station, {QStringLiteral("upload"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("--port"), QString::number(port), QStringLiteral("--file"), u.source,
                           QStringLiteral("--name"), u.name, QStringLiteral("--bind"), from});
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
        } else if (receiverCloses && p->exitCode() != 0) {
            ++figures.failures;
        }
    }
    return figures;
}

// RecvAgent with every slot taken and a 17th address streaming `size` bytes of `source`.
bool runEverySlotHeld(const QString& exe, const QProcessEnvironment& env, const QString& recvFolder,
                      const QString& source, std::int64_t size)
{
    QDir().mkpath(recvFolder);
    const quint16 port = freePort();
    QProcess agent;
    agent.setProcessEnvironment(env);
    agent.start(exe, {QStringLiteral("%1*%2*%3").arg(QStringLiteral(ROVU_RECVAGENT_TOKEN)).arg(port).arg(recvFolder)});
    if (!agent.waitForStarted() || !waitListening(port))
        qFatal("RecvAgent does not listen");
    const qint64 pid = agent.processId();

    std::vector<int> holders;
    for (int address = 0; address < 16; ++address) {
        for (int i = 0; i < 16; ++i) {
            const int fd = testsupport::connectFrom(QHostAddress(quint32(0x7F020001 + address)), port);
            if (fd < 0 || !testsupport::writeAll(fd, "100000,held", 11))
                qFatal("a holder cannot connect");
            holders.push_back(fd);
        }
    }
    // Taken once the listener's backlog holds none of them.
    for (int polls = 0; testsupport::listenBacklog(port) > 0; ++polls) {
        if (polls > 500)
            qFatal("RecvAgent does not take the holders");
        QThread::msleep(20);
    }

    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(source));
    const int fd = testsupport::connectFrom(QHostAddress(quint32(0x7F020001 + 16)), port);
    if (fd < 0)
        qFatal("the 17th station cannot connect");
    std::atomic<std::int64_t> sent{0};
    std::atomic<bool> finished{false};
    std::thread station([&] {
        const QByteArray head = QByteArray::number(size) + ",held.bin:";
        bool ok = testsupport::writeAll(fd, head.constData(), head.size());
        while (ok && !file.atEnd()) {
            const QByteArray block = file.read(kMiB);
            ok = testsupport::writeAll(fd, block.constData(), block.size());
            sent += block.size();
        }
        ::shutdown(fd, SHUT_WR);
        char byte;
        while (::read(fd, &byte, 1) > 0) {  // until RecvAgent closes
        }
        finished = true;
    });

    QElapsedTimer clock;
    clock.start();
    std::int64_t last = -1;
    std::int64_t quietSince = 0;
    std::int64_t heldPeakKb = 0;
    while (clock.elapsed() - quietSince < 3000 && !finished) {
        heldPeakKb = std::max({heldPeakKb, fieldKb(pid, "VmHWM:"), fieldKb(pid, "VmRSS:")});
        if (sent != last) {
            last = sent;
            quietSince = clock.elapsed();
        }
        QThread::msleep(100);
    }
    const std::int64_t sentWhileHeld = sent;
    const double heldSeconds = double(clock.elapsed()) / 1000.0;
    for (const int holder : holders)
        ::close(holder);
    clock.restart();
    // The system's high-water mark lags the resident size at times: both are sampled, the most kept.
    std::int64_t peakKb = heldPeakKb;
    while (!finished) {
        peakKb = std::max({peakKb, fieldKb(pid, "VmHWM:"), fieldKb(pid, "VmRSS:")});
        QThread::msleep(20);
    }
    const double restSeconds = double(clock.elapsed()) / 1000.0;
    peakKb = std::max(peakKb, fieldKb(pid, "VmHWM:"));
    station.join();
    ::close(fd);
    ::kill(pid_t(pid), SIGTERM);
    agent.waitForFinished(10000);
    const bool whole = sameContent(source, recvFolder + QStringLiteral("held.bin"));
    QDir(recvFolder).removeRecursively();

    std::printf("\nevery slot taken (16 addresses x 16 connections), a 17th address streaming %.0f MiB:\n"
                "  handed over while the slots were taken: %.1f MiB in %.1f s; RecvAgent's peak then %.1f MiB\n"
                "  the rest once they closed: %.1f s; RecvAgent's peak over all %.1f MiB; the file %s\n",
                double(size) / kMiB, double(sentWhileHeld) / kMiB, heldSeconds, double(heldPeakKb) / 1024.0,
                restSeconds, double(peakKb) / 1024.0, whole ? "stored whole" : "NOT stored whole");
    return whole;
}

void report(const char* receiver, const Figures& f, std::int64_t bytes, std::size_t files, bool closes)
{
    std::printf("%-10s %6zu %10.1f %9.2f %10.1f %13.1f %18.1f %9s\n", receiver, files, double(bytes) / kMiB, f.seconds,
                double(bytes) / kMiB / f.seconds, f.bigSeconds, double(f.peakKb) / 1024.0,
                closes ? qPrintable(QString::number(f.failures)) : "-");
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
    const int rounds = std::max(1, int(argValue(args, QStringLiteral("--rounds"), 3)));
    const std::int64_t heldMiB = argValue(args, QStringLiteral("--held-mib"), 800);
    const qsizetype dirArg = args.indexOf(QStringLiteral("--dir"));
    QTemporaryDir work(dirArg >= 0 && dirArg + 1 < args.size() ? args.at(dirArg + 1) + QStringLiteral("/bench-XXXXXX")
                                                               : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    if (!work.isValid())
        qFatal("no work folder");
    const QString root = work.path() + u'/';
    for (const char* sub : {"src", "RecvAgent", "recv", "socat"})
        QDir().mkpath(root + QLatin1String(sub));

    // RecvAgent, from a folder of its own, started anew for each round.
    const QString exe = root + QStringLiteral("RecvAgent/RecvAgent");
    QFile::copy(QStringLiteral(RECVAGENT_EXE), exe);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root);
    const QString recvFolder = root + QStringLiteral("recv/");

    // Every slot taken, after the rounds or alone.
    auto runHeld = [&] {
        if (heldMiB <= 0)
            return true;
        const QString source = root + QStringLiteral("src/held.bin");
        makeSource(source, heldMiB * kMiB, seed + 7919);
        return runEverySlotHeld(exe, env, recvFolder, source, heldMiB * kMiB);
    };
    if (args.contains(QStringLiteral("--held-only")))
        return runHeld() ? 0 : 1;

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

    auto runRecvAgent = [&](int& wrong) {
        QDir().mkpath(recvFolder);
        const quint16 port = freePort();
        QProcess agent;
        agent.setProcessEnvironment(env);
        agent.start(exe,
                    {QStringLiteral("%1*%2*%3").arg(QStringLiteral(ROVU_RECVAGENT_TOKEN)).arg(port).arg(recvFolder)});
        if (!agent.waitForStarted() || !waitListening(port))
            qFatal("RecvAgent does not listen");
        const qint64 pid = agent.processId();
        const Figures figures = runStations(
            QStringLiteral(STATION_EXE), port, uploads,
            [](const std::vector<std::unique_ptr<QProcess>>& stations) {
                return std::all_of(stations.begin(), stations.end(),
                                   [](const auto& p) { return p->state() == QProcess::NotRunning; });
            },
            [](const QProcess& big) { return big.state() == QProcess::NotRunning; },
            [pid] { return fieldKb(pid, "VmHWM:"); }, true);
        ::kill(pid_t(pid), SIGTERM);
        agent.waitForFinished(10000);
        wrong = 0;
        for (const Upload& u : uploads) {
            if (QFileInfo(recvFolder + u.name).size() != u.size)
                ++wrong;
        }
        for (const std::size_t i : {std::size_t(0), std::size_t(1), uploads.size() / 2, uploads.size() - 1}) {
            if (!sameContent(uploads[i].source, recvFolder + uploads[i].name))
                ++wrong;
        }
        QDir(recvFolder).removeRecursively();
        return figures;
    };

    // socat: one file per connection, the header bytes included.
    const QString socatFolder = root + QStringLiteral("socat");
    auto runSocat = [&] {
        QDir().mkpath(socatFolder);
        const quint16 port = freePort();
        QProcess socat;
        socat.start(QStringLiteral("socat"),
                    {QStringLiteral("-u"), QStringLiteral("TCP-LISTEN:%1,reuseaddr,fork,backlog=1024").arg(port),
                     QStringLiteral("SYSTEM:exec cat >%1/$SOCAT_PEERADDR-$SOCAT_PEERPORT").arg(socatFolder)});
        if (!socat.waitForStarted() || !waitListening(port))
            qFatal("socat does not listen");
        const qint64 pid = socat.processId();
        // The stations wait for a close that socat never makes: its time ends with its last byte.
        const Figures figures = runStations(
            QStringLiteral(STATION_EXE), port, uploads,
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
            [pid] { return treeRssKb(pid); }, false);
        socat.terminate();
        socat.waitForFinished(10000);
        QDir(socatFolder).removeRecursively();
        return figures;
    };

    // What the disk gives one file of the big upload's size, written plainly and synced before
    // its close as RecvAgent does before each rename.
    const double plainDisk = diskMiBs(root + QStringLiteral("disk.bin"), bigMiB * kMiB, false);
    const double syncedDisk = diskMiBs(root + QStringLiteral("disk.bin"), bigMiB * kMiB, true);
    std::printf("the disk: %lld MiB written at %.0f MiB/s, at %.0f MiB/s synced before the close\n",
                static_cast<long long>(bigMiB), plainDisk, syncedDisk);

    std::printf("\n%-10s %6s %10s %9s %10s %13s %18s %9s\n", "receiver", "files", "MiB", "seconds", "MiB/s",
                "big done (s)", "peak memory (MiB)", "failures");
    std::vector<double> recvRates;
    std::vector<double> socatRates;
    std::vector<double> ratios;
    std::int64_t peakKb = 0;
    int wrongInAll = 0;
    int failuresInAll = 0;
    // The receivers take turns, each first every other round.
    for (int round = 0; round < rounds; ++round) {
        Figures recv;
        Figures plain;
        int wrong = 0;
        if (round % 2 == 0) {
            recv = runRecvAgent(wrong);
            plain = runSocat();
        } else {
            plain = runSocat();
            recv = runRecvAgent(wrong);
        }
        report("RecvAgent", recv, total, uploads.size(), true);
        report("socat", plain, wireBytes, uploads.size(), false);
        recvRates.push_back(double(total) / kMiB / recv.seconds);
        socatRates.push_back(double(wireBytes) / kMiB / plain.seconds);
        ratios.push_back(recvRates.back() / socatRates.back());
        peakKb = std::max(peakKb, recv.peakKb);
        wrongInAll += wrong;
        failuresInAll += recv.failures;
    }
    auto range = [](const std::vector<double>& v) {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        return std::make_pair(*lo, *hi);
    };
    const auto [recvLo, recvHi] = range(recvRates);
    const auto [socatLo, socatHi] = range(socatRates);
    const auto [ratioLo, ratioHi] = range(ratios);
    std::printf("\nover %d rounds: RecvAgent %.0f-%.0f MiB/s (peak %.1f MiB), socat %.0f-%.0f MiB/s; RecvAgent "
                "at %.2f-%.2fx socat's rate\n",
                rounds, recvLo, recvHi, double(peakKb) / 1024.0, socatLo, socatHi, ratioLo, ratioHi);
    std::printf("RecvAgent stored %s (%d wrong).\n",
                wrongInAll == 0 && failuresInAll == 0 ? "every file exactly" : "NOT every file", wrongInAll);

    const bool heldWhole = runHeld();
    return wrongInAll == 0 && failuresInAll == 0 && heldWhole ? 0 : 1;
}
