// PrintSentry's cost while it polls two idle queues of a print server of its own, and the delay
// from a job leaving its queue to its pages being in the counts file.
//   bench_printsentry [seconds of idle measuring, default 10] [jobs for the delay, default 5]
#include "support/PrivateCupsd.h"

#include "platform/ini/IniFile.h"
#include "platform/spooler/CupsJobs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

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
    const double seconds = args.size() > 1 ? args[1].toDouble() : 10.0;
    const int jobs = args.size() > 2 ? args[2].toInt() : 5;

    testsupport::PrivateCupsd cupsd;
    if (!cupsd.start() || !cupsd.addQueue(QStringLiteral("Office")) || !cupsd.addQueue(QStringLiteral("Front")))
        return fail(cupsd.error());
    qputenv("CUPS_SERVER", QFile::encodeName(cupsd.socketPath()));

    QTemporaryDir dir;
    const QString app = dir.path() + QStringLiteral("/PrintSentry/");
    QDir().mkpath(app);
    QDir().mkpath(dir.path() + QStringLiteral("/run"));
    QFile::setPermissions(dir.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!QFile::copy(QStringLiteral(PRINTSENTRY_EXE), app + QStringLiteral("PrintSentry")))
        return fail(QStringLiteral("cannot copy ") + QStringLiteral(PRINTSENTRY_EXE));
    QProcessEnvironment env = cupsd.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/run"));
    QProcess sentry;
    sentry.setProcessEnvironment(env);
    sentry.setProcessChannelMode(QProcess::ForwardedChannels);
    sentry.start(app + QStringLiteral("PrintSentry"), {QStringLiteral(PRINTSENTRY_TOKEN)});
    if (!sentry.waitForStarted(10000))
        return fail(QStringLiteral("PrintSentry did not start"));
    QThread::msleep(2000);  // past start-up

    // 1. Idle cost.
    const double s0 = cpuSeconds(sentry.processId());
    const double c0 = cpuSeconds(cupsd.pid());
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double sentryPct = 100.0 * (cpuSeconds(sentry.processId()) - s0) / elapsed;
    const double cupsdPct = 100.0 * (cpuSeconds(cupsd.pid()) - c0) / elapsed;
    std::printf("idle, two queues, %.1f s: PrintSentry %.2f%% of a core, cupsd %.2f%%, together %.2f%% (goal: at most 5%%)\n",
                elapsed, sentryPct, cupsdPct, sentryPct + cupsdPct);

    // 2. Delay from a job leaving the server's list to its pages in the counts file.
    auto requests = platform::makeIppRequests();
    const platform::IniFile counts(app + QStringLiteral("stpjbs.dll"));
    std::vector<double> delays;
    int expected = 0;
    for (int i = 0; i < jobs; ++i) {
        // The job waits in a stopped queue until PrintSentry has surely seen it: a job printed to
        // /dev/null can be done before the next poll, and this measures the counting, not the race.
        const QString queue = i % 2 ? QStringLiteral("Front") : QStringLiteral("Office");
        if (!cupsd.stopQueue(queue))
            return fail(cupsd.error());
        const int id = cupsd.print(queue, 1 + i % 3);
        if (id == 0)
            return fail(cupsd.error());
        QThread::msleep(300);
        if (!cupsd.startQueue(queue))
            return fail(cupsd.error());
        expected += 1 + i % 3;
        const QDeadlineTimer deadline(60000);
        auto listed = [&] {
            const auto active = requests->activeJobs();
            return !active || std::any_of(active->begin(), active->end(), [&](const auto& j) { return j.id == id; });
        };
        while (listed() && !deadline.hasExpired())
            QThread::usleep(500);
        QElapsedTimer since;
        since.start();
        while (counts.ReadString(QStringLiteral("pjc"), QStringLiteral("localhost"), QStringLiteral("0")).toInt() <
                   expected &&
               !deadline.hasExpired())
            QThread::usleep(200);
        if (deadline.hasExpired())
            return fail(QStringLiteral("job %1 was not counted in time").arg(id));
        delays.push_back(double(since.nsecsElapsed()) / 1e6);
    }
    std::sort(delays.begin(), delays.end());
    if (!delays.empty())
        std::printf("job left its queue -> pages written, %d jobs: min %.1f ms, median %.1f ms, max %.1f ms\n",
                    int(delays.size()), delays.front(), delays[delays.size() / 2], delays.back());

    QFile end(app + QStringLiteral("SentryEnd.dll"));
    end.open(QIODevice::WriteOnly);
    end.close();
    sentry.waitForFinished(5000);
    return 0;
}
