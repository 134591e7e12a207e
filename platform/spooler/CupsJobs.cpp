/*
 * Turns what the print server reports into the spooler's own terms, keeping no state and making no
 * request. jobInfoOf fills a job record through the status, URI and host helpers here and takes
 * the current time from its caller, so equal input gives an equal record. keepsJobHistory stands
 * apart: it reduces a configuration text to yes, no or neither.
 */
#include "platform/spooler/CupsJobs.h"

#include <algorithm>
#include <limits>

namespace platform {
namespace {

std::uint32_t toU32(std::int64_t v)
{
    // Negative values become 0 and too large ones stop at 4294967295, where a plain cast would
    // wrap round.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::uint32_t statusOf(const CupsJob& job)
{
    using namespace JobStatus;
    const bool printedSome = job.impressionsCompleted > 0;
    const bool everProcessed = job.processingAt > 0;
    // Tested before the switch: an incoming job is pending (3) or held (4) and would otherwise
    // show as 0 or Paused.
    if (job.reasons.contains(QStringLiteral("job-incoming")) && job.state <= IppJobState::Held)
        return Spooling;
    switch (job.state) {
    case IppJobState::Pending:
        return 0;
    case IppJobState::Held:
        return Paused;
    case IppJobState::Processing:
        return Printing;
    case IppJobState::Stopped:
        return Error;
    case IppJobState::Canceled:
        return everProcessed ? Deleted | (printedSome ? Printed : 0) : 0;
    case IppJobState::Aborted:
        return everProcessed ? Error | Deleted | (printedSome ? Printed : 0) : 0;
    case IppJobState::Completed:
        return Printed | Complete;
    default:
        return 0;
    }
}

}  // namespace

QString printerNameOfUri(const QString& uri)
{
    // Without a slash the whole text is the name; after a trailing slash the name is empty.
    const qsizetype slash = uri.lastIndexOf(u'/');
    return slash < 0 ? uri : uri.mid(slash + 1);
}

QString hostOfOriginatingName(const QString& host)
{
    if (!host.startsWith(u'[') || !host.endsWith(u']'))
        return host;
    const QString inner = host.mid(1, host.size() - 2);
    return inner.startsWith(QStringLiteral("v1.")) ? inner.mid(3) : inner;
}

JobInfo2 jobInfoOf(const CupsJob& job, std::int64_t nowSecs)
{
    JobInfo2 info;
    info.JobId = toU32(job.id);
    info.pPrinterName = printerNameOfUri(job.printerUri);
    info.pMachineName = hostOfOriginatingName(job.host);
    info.pDocument = job.name;
    // The server's count already holds every copy: the record's pages are that count, one pass of them.
    if (job.copies)
        info.dmCopies = 1;
    info.Status = statusOf(job);
    info.PagesPrinted = toU32(job.impressionsCompleted);
    info.TotalPages = info.PagesPrinted;
    info.Submitted = QDateTime::fromSecsSinceEpoch(job.createdAt, Qt::UTC);
    if (job.processingAt > 0) {
        const std::int64_t end = job.completedAt > 0 ? job.completedAt : nowSecs;
        // Milliseconds: begun at 100 and ended at 160 gives 60000. An end before the start gives
        // 0.
        info.Time = toU32((end - job.processingAt) * 1000);
    }
    return info;
}

std::optional<bool> keepsJobHistory(const QByteArray& configuration)
{
    // Each recognised value overwrites this, so the last one in the text decides.
    enum { Keeps, Forgets, ForAWhile } said = Keeps;  // the server's default
    for (const QByteArray& raw : configuration.split('\n')) {
        const QList<QByteArray> fields = raw.simplified().split(' ');
        if (fields.size() != 2 || fields[0].toLower() != "preservejobhistory")
            continue;  // a comment, another directive, or a line the server itself rejects
        const QByteArray value = fields[1].toLower();
        if (value == "yes" || value == "on" || value == "true" || value == "enabled") {
            said = Keeps;
        } else if (value == "no" || value == "off" || value == "false" || value == "disabled") {
            said = Forgets;
        } else {
            // A time, "30", "10m", "1h": kept that long, and forgotten at once only when it is 0.
            qsizetype digits = 0;
            // The unit is not looked at: "10m" gives 10, so ForAWhile, and "0h" gives 0, so
            // Forgets. A value without a leading digit leaves the earlier answer standing.
            while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9')
                ++digits;
            if (digits > 0)
                said = value.left(digits).toLongLong() == 0 ? Forgets : ForAWhile;
        }
    }
    if (said == ForAWhile)
        return std::nullopt;
    return said == Keeps;
}

}  // namespace platform
