// PrintSentry's cost beside a print server of its own with three queues: idle with no job, idle
// while one job is held, and the delay from a job's end to its pages in the counts file; beside
// the plainest poller (the completed jobs asked for once a second), all in one run.
//   bench_printsentry [seconds of each idle measure, default 10] [jobs for the delay, default 5]
#include "platform/ini/IniFile.h"
#include "platform/spooler/CupsJobs.h"
#include "support/PrivateCupsd.h"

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
#include <vector>

#include <unistd.h>

namespace {

const QString kPlainPoller = QStringLiteral("--plain-poller");

// Processor time a process has used so far (user and system), in seconds.
double cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;  // utime, stime
}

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
    QDir().mkpath(app);
    QDir().mkpath(dir.path() + QStringLiteral("/run"));
    QFile::setPermissions(dir.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QFile::copy(QStringLiteral(PRINTSENTRY_EXE), app + QStringLiteral("PrintSentry")))
        return fail(QStringLiteral("cannot copy ") + QStringLiteral(PRINTSENTRY_EXE));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/run"));
    QProcess sentry;
    sentry.setProcessEnvironment(env);
    sentry.setProcessChannelMode(QProcess::ForwardedChannels);
    sentry.start(app + QStringLiteral("PrintSentry"), {QStringLiteral(PRINTSENTRY_TOKEN)});
    if (!sentry.waitForStarted(10000))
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
    const platform::IniFile counts(app + QStringLiteral("stpjbs.dll"));
    const auto total = [&] {
        return counts.ReadString(QStringLiteral("pjc"), QStringLiteral("localhost"), QStringLiteral("0")).toInt();
    };
    QThread::msleep(1500);
    int expected = total();
    std::vector<double> delays;
    for (int i = 0; i < jobs; ++i) {
        const int pages = 1 + i % 3;
        const int id = cupsd.print(queues[i % queues.size()], pages);
        if (id == 0)
            return fail(cupsd.error());
        expected += pages;
        const QDeadlineTimer deadline(60000);
        auto ended = [&] {
            const platform::CupsJobAnswer last = requests->job(id);
            return last.status != platform::CupsJobAnswer::Found || last.job.state >= platform::IppJobState::Canceled;
        };
        while (!ended() && !deadline.hasExpired())
            QThread::usleep(500);
        QElapsedTimer since;
        since.start();
        while (total() < expected && !deadline.hasExpired())
            QThread::usleep(200);
        if (deadline.hasExpired())
            return fail(QStringLiteral("job %1 was not counted in time").arg(id));
        delays.push_back(double(since.nsecsElapsed()) / 1e6);
        QThread::msleep(300);
    }
    std::sort(delays.begin(), delays.end());
    if (!delays.empty())
        std::printf("job ended -> pages written, %d jobs:  min %.1f ms, median %.1f ms, max %.1f ms\n",
                    int(delays.size()), delays.front(), delays[delays.size() / 2], delays.back());

    QFile end(app + QStringLiteral("SentryEnd.dll"));
    end.open(QIODevice::WriteOnly);
    end.close();
    sentry.waitForFinished(5000);
    return 0;
}
