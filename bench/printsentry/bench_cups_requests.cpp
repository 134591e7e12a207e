// The print server requests PrintSentry makes most often, each timed alone against a private
// cupsd: the poll's question "is any job listed?" through the server's socket, and over HTTP
// (through TCP) the page log read when it has not grown, when it has grown by one record, and the
// server's cupsd.conf. For each: the wall time and this process's processor time per request, and
// cupsd's processor time per request.
//   bench_cups_requests [probes, default 20000] [page log reads, default 500] [old log lines, default 3000]
#include "platform/spooler/CupsJobs.h"
#include "support/PrivateCupsd.h"
#include "ProcessorTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cups/cups.h>

#include <cstdio>
#include <ctime>
#include <functional>

#include <unistd.h>

namespace {

double processSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs `request` `count` times and prints the cost of one; false once a request fails.
bool measure(const char* what, int count, qint64 cupsdPid, const std::function<bool()>& request)
{
    const double cupsdBefore = cpuSeconds(cupsdPid);
    const double before = processSeconds();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < count; ++i)
        if (!request()) {
            std::printf("%-34s failed at request %d\n", what, i + 1);
            return false;
        }
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double own = processSeconds() - before;
    const double server = cpuSeconds(cupsdPid) - cupsdBefore;
    std::printf("%-34s %6d requests: %8.1f us wall, %8.1f us own cpu, %8.1f us cupsd cpu each\n", what, count,
                1e6 * elapsed / count, 1e6 * own / count, 1e6 * server / count);
    return true;
}

std::unique_ptr<platform::CupsRequests> requestsTo(const QByteArray& server)
{
    qputenv("CUPS_SERVER", server);
    cupsSetServer(nullptr);
    return platform::makeIppRequests();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int probes = args.size() > 1 ? args[1].toInt() : 20000;
    const int reads = args.size() > 2 ? args[2].toInt() : 500;
    const int oldLines = args.size() > 3 ? args[3].toInt() : 3000;

    testsupport::PrivateCupsd::Options options;
    options.addresses = {QStringLiteral("127.0.0.1")};
    options.oldPageLogLines = oldLines;
    testsupport::PrivateCupsd cupsd(options);
    if (!cupsd.start() || !cupsd.addQueue(QStringLiteral("Office"))) {
        std::fprintf(stderr, "%s\n", qPrintable(cupsd.error()));
        return 1;
    }
    const qint64 pid = cupsd.pid();

    const auto local = requestsTo(QFile::encodeName(cupsd.socketPath()));
    bool ok = measure("activeJobs, no job (socket)", probes, pid, [&] {
        const auto jobs = local->activeJobs();
        return jobs && jobs->empty();
    });

    const auto remote = requestsTo("127.0.0.1:" + QByteArray::number(cupsd.port()));
    platform::CupsPageLogRead read = remote->pageLog(platform::PageLogMark());
    ok = ok && read.status == platform::CupsPageLogRead::Read;
    platform::PageLogMark mark = read.piece.next;
    ok = ok && measure("pageLog, not grown (HTTP)", reads, pid, [&] {
             read = remote->pageLog(mark);
             return read.status == platform::CupsPageLogRead::Read && read.piece.lines.isEmpty();
         });

    // The server serves its file as it stands: a record added to it is a job that ended.
    QFile log(QFileInfo(cupsd.socketPath()).path() + QStringLiteral("/log/page_log"));
    ok = ok && log.open(QIODevice::Append);
    int id = oldLines;
    ok = ok && measure("pageLog, one record more (HTTP)", reads, pid, [&] {
             const QByteArray line =
                 "Office root " + QByteArray::number(++id) +
                 " [01/Jan/2026:10:00:00 +0000] total 1 - PC-01 doc.ps na_letter_8.5x11in one-sided\n";
             if (log.write(line) != line.size() || !log.flush())
                 return false;
             read = remote->pageLog(mark);
             mark = read.piece.next;
             return read.status == platform::CupsPageLogRead::Read && read.piece.lines == line;
         });
    ok = ok && measure("configuration (HTTP)", reads, pid, [&] { return remote->configuration().has_value(); });
    return ok ? 0 : 1;
}
