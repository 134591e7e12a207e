#include "platform/spooler/CupsSpooler.h"

#include <algorithm>

namespace platform {

CupsSpooler::CupsSpooler(std::unique_ptr<CupsRequests> requests, const Clock& clock)
    : m_requests(std::move(requests)), m_clock(clock)
{
}

QStringList CupsSpooler::printerNames()
{
    return m_requests->printers().value_or(QStringList());
}

void CupsSpooler::beginPoll()
{
    m_listed = false;
    m_view.clear();
    auto active = m_requests->activeJobs();
    if (!active)
        return;

    std::vector<CupsJob> shown = *active;
    for (const CupsJob& before : m_active) {
        const bool stillActive =
            std::any_of(active->begin(), active->end(), [&](const CupsJob& j) { return j.id == before.id; });
        if (stillActive)
            continue;
        const auto last = m_requests->job(before.id);
        if (!last)
            return;  // the departures wait for a poll that can ask for them
        // A server that keeps no history has forgotten the job: its last listing is all there is.
        shown.push_back(last->value_or(before));
    }

    m_active = std::move(*active);
    const std::int64_t now = shown.empty() ? 0 : m_clock.now().toSecsSinceEpoch();
    m_view.reserve(shown.size());
    for (const CupsJob& job : shown)
        m_view.push_back(jobInfoOf(job, now));
    m_listed = true;
}

std::optional<std::vector<JobInfo2>> CupsSpooler::jobs(const QString& printer)
{
    if (!m_listed)
        return std::nullopt;
    std::vector<JobInfo2> mine;
    for (const JobInfo2& job : m_view)
        if (job.pPrinterName.compare(printer, Qt::CaseInsensitive) == 0)
            mine.push_back(job);
    return mine;
}

}  // namespace platform
