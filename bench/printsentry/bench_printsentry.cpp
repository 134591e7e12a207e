// PrintSentry's cost beside a print server of its own with three queues: idle with no job, idle
// while one job is held, and the delay from a job's end to its pages in the counts file; beside
// the plainest poller (the completed jobs asked for once a second), all in one run. Then beside a
// server without history whose page log already holds many lines (its records tell each job's
// client): idle, the delay, and PrintSentry's peak memory, with the log read as the server's file
// (through its socket) and over HTTP (through TCP).
//   bench_printsentry [seconds of each idle measure, default 10] [jobs for the delay, default 5]
//                     [page log lines..., default 200000 900000]
#include "platform/ini/IniFile.h"
#include "platform/spooler/CupsJobs.h"
#include "support/PrivateCupsd.h"
#include "ProcessorTime.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

const QString kPlainPoller = QStringLiteral("--plain-poller");

// The share of one core that each process used over `seconds`.
std::vector<double> cost(const std::vector<qint64>& pids, double seconds)
{
    std::vector<double> before;
    before.reserve(pids.size());
    for (qint64 pid : pids)
        before.push_back(cpuSeconds(pid));
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    std::vector<double> shares;
    shares.reserve(pids.size());
    for (std::size_t i = 0; i < pids.size(); ++i)
        shares.push_back(100.0 * (cpuSeconds(pids[i]) - before[i]) / elapsed);
    return shares;
}

// The most memory the process has held at once, in MiB.
double peakMiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return -1;
}

void report(const char* what, const char* program, const std::vector<double>& shares)
{
    std::printf("%-34s %s %.2f%%, cupsd %.2f%%, together %.2f%% of one core\n", what, program, shares[0], shares[1],
                shares[0] + shares[1]);
}

// The plainest way to bill: ask for the completed jobs once a second.
int plainPoller()
{
    for (;;) {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_COMPLETED);
        cupsFreeJobs(n, jobs);
        QThread::msleep(1000);
    }
}

int fail(const QString& why)
{
    std::fprintf(stderr, "bench_printsentry: %s\n", qPrintable(why));
    return 1;
}

// PrintSentry started from a folder of its own in `dir`, with the server's environment.
bool startSentry(QProcess& sentry, const QTemporaryDir& dir, QProcessEnvironment env)
{
    const QString app = dir.path() + QStringLiteral("/PrintSentry/");
    QDir().mkpath(app);
    QDir().mkpath(dir.path() + QStringLiteral("/run"));
    QFile::setPermissions(dir.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QFile::copy(QStringLiteral(PRINTSENTRY_EXE), app + QStringLiteral("PrintSentry")))
        return false;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/run"));
    sentry.setProcessEnvironment(env);
    sentry.setProcessChannelMode(QProcess::ForwardedChannels);
    sentry.start(app + QStringLiteral("PrintSentry"), {QStringLiteral(PRINTSENTRY_TOKEN)});
    return sentry.waitForStarted(10000);
}

void endSentry(QProcess& sentry, const QTemporaryDir& dir)
{
    QFile end(dir.path() + QStringLiteral("/PrintSentry/SentryEnd.dll"));
    end.open(QIODevice::WriteOnly);
    end.close();
    sentry.waitForFinished(5000);
}

// Requests to the server the environment names now; libcups keeps the first it read until told.
std::unique_ptr<platform::CupsRequests> requestsTo(const QByteArray& server)
{
    qputenv("CUPS_SERVER", server);
    cupsSetServer(nullptr);
    return platform::makeIppRequests();
}

// The delay from each job's end on the server to its pages in the counts file, in ms; empty when
// one was not counted in time.
std::vector<double> delays(testsupport::PrivateCupsd& cupsd, platform::CupsRequests& requests, const QString& counts,
                           const QStringList& queues, int jobs)
{
    const platform::IniFile file(counts);
    const auto total = [&] {
        return file.ReadString(QStringLiteral("pjc"), QStringLiteral("localhost"), QStringLiteral("0")).toInt();
    };
    int expected = total();
    std::vector<double> out;
    for (int i = 0; i < jobs; ++i) {
        const int pages = 1 + i % 3;
        const int id = cupsd.print(queues[i % queues.size()], pages);
        if (id == 0)
            return {};
        expected += pages;
        const QDeadlineTimer deadline(60000);
        auto ended = [&] {
            const platform::CupsJobAnswer last = requests.job(id);
            return last.status != platform::CupsJobAnswer::Found || last.job.state >= platform::IppJobState::Canceled;
        };
        while (!ended() && !deadline.hasExpired())
            QThread::usleep(500);
        QElapsedTimer since;
        since.start();
        while (total() < expected && !deadline.hasExpired())
            QThread::usleep(200);
        if (deadline.hasExpired())
            return {};
        out.push_back(double(since.nsecsElapsed()) / 1e6);
        QThread::msleep(300);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void reportDelays(const char* what, const std::vector<double>& d)
{
    if (!d.empty())
        std::printf("%-34s min %.1f ms, median %.1f ms, max %.1f ms (%d jobs)\n", what, d.front(), d[d.size() / 2],
                    d.back(), int(d.size()));
}

// Beside a server without history whose page log holds `lines` lines already.
int largeLog(int lines, bool overHttp, double seconds, int jobs)
{
    testsupport::PrivateCupsd::Options options;
    options.keepHistory = false;
    options.oldPageLogLines = lines;
    if (overHttp)
        options.addresses = {QStringLiteral("127.0.0.1")};
    testsupport::PrivateCupsd cupsd(options);
    if (!cupsd.start() || !cupsd.addQueue(QStringLiteral("Office")))
        return fail(cupsd.error());
    QProcessEnvironment env = cupsd.environment();
    const QByteArray server = overHttp ? "127.0.0.1:" + QByteArray::number(cupsd.port())
                                       : QFile::encodeName(cupsd.socketPath());
    env.insert(QStringLiteral("CUPS_SERVER"), QString::fromUtf8(server));
    auto requests = requestsTo(server);
    QThread::msleep(2000);
    QTemporaryDir dir;
    QProcess sentry;
    if (!startSentry(sentry, dir, env))
        return fail(QStringLiteral("PrintSentry did not start"));
    QThread::msleep(3000);  // past start-up, which finds where the log ends
    const QString title = QStringLiteral("%1 page log lines, %2:").arg(lines).arg(overHttp ? u"HTTP" : u"file");
    std::printf("%s\n", qPrintable(title));
    report("  idle:", "PrintSentry", cost({sentry.processId(), cupsd.pid()}, seconds));
    const std::vector<double> d = delays(cupsd, *requests, dir.path() + QStringLiteral("/PrintSentry/stpjbs.dll"),
                                         {QStringLiteral("Office")}, jobs);
    if (d.empty())
        return fail(QStringLiteral("a job was not counted in time"));
    reportDelays("  job ended -> pages written:", d);
    std::printf("  PrintSentry's peak memory: %.1f MiB\n", peakMiB(sentry.processId()));
    endSentry(sentry, dir);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1 && args[1] == kPlainPoller)
        return plainPoller();
    const double seconds = args.size() > 1 ? args[1].toDouble() : 10.0;
    const int jobs = args.size() > 2 ? args[2].toInt() : 5;

    testsupport::PrivateCupsd cupsd;
    const QStringList queues = {QStringLiteral("Office"), QStringLiteral("Front"), QStringLiteral("Hall")};
    if (!cupsd.start())
        return fail(cupsd.error());
    for (const QString& queue : queues)
        if (!cupsd.addQueue(queue))
            return fail(cupsd.error());
    qputenv("CUPS_SERVER", QFile::encodeName(cupsd.socketPath()));
    QProcessEnvironment env = cupsd.environment();
    QThread::msleep(2000);  // past the server's own start-up work

    // 1. The plainest poller, alone with the server.
    {
        QProcess poller;
        poller.setProcessEnvironment(env);
        poller.start(args[0], {kPlainPoller});
        if (!poller.waitForStarted(10000))
            return fail(QStringLiteral("the plain poller did not start"));
        QThread::msleep(1000);
        report("plain poller, completed jobs 1/s:", "poller", cost({poller.processId(), cupsd.pid()}, seconds));
        poller.kill();
        poller.waitForFinished(5000);
    }

    QTemporaryDir dir;
    const QString app = dir.path() + QStringLiteral("/PrintSentry/");
    QProcess sentry;
    if (!startSentry(sentry, dir, env))
        return fail(QStringLiteral("PrintSentry did not start"));
    QThread::msleep(2000);  // past start-up
    const std::vector<qint64> pids = {sentry.processId(), cupsd.pid()};

    // 2. Idle, no job; 3. idle while one job is held.
    report("PrintSentry, three idle queues:", "PrintSentry", cost(pids, seconds));
    cups_option_t* hold = nullptr;
    const int holdOptions = cupsAddOption("job-hold-until", "indefinite", 0, &hold);
    const int held = cupsCreateJob(CUPS_HTTP_DEFAULT, "Office", "held", holdOptions, hold);
    cupsFreeOptions(holdOptions, hold);
    if (held == 0)
        return fail(QStringLiteral("cannot hold a job: ") + QString::fromUtf8(cupsLastErrorString()));
    QThread::msleep(1500);
    report("PrintSentry, one job held:", "PrintSentry", cost(pids, seconds));
    cupsCancelJob2(CUPS_HTTP_DEFAULT, "Office", held, 0);

    // 4. Delay from a job's end on the server to its pages being in the counts file.
    auto requests = platform::makeIppRequests();
    QThread::msleep(1500);
    const std::vector<double> d = delays(cupsd, *requests, app + QStringLiteral("stpjbs.dll"), queues, jobs);
    if (d.empty())
        return fail(QStringLiteral("a job was not counted in time: ") + cupsd.error());
    reportDelays("job ended -> pages written:", d);
    endSentry(sentry, dir);

    // 5. Beside a large page log.
    std::vector<int> lines;
    for (qsizetype i = 3; i < args.size(); ++i)
        lines.push_back(args[i].toInt());
    if (lines.empty())
        lines = {200000, 900000};
    for (const int n : lines)
        for (const bool overHttp : {false, true})
            if (const int failed = largeLog(n, overHttp, seconds, jobs))
                return failed;
    return 0;
}
