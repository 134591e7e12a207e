#include "platform/spooler/CupsSpooler.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

// The count of a job only grows: a listing or an event that knows less is older news.
void takeJob(CupsJob& into, const CupsJob& from)
{
    const int counted = std::max(into.impressionsCompleted, from.impressionsCompleted);
    into = from;
    into.impressionsCompleted = counted;
}

constexpr std::int64_t kEndPullMs = 100;  // a job waiting for its end event asks for events this soon
// A job shown finished is not taken in again by a late event of it for this long.
constexpr std::int64_t kFinishedKeepMs = std::int64_t{10} * 60 * 1000;

}  // namespace

CupsSpooler::CupsSpooler(std::unique_ptr<CupsRequests> requests, const Clock& clock)
    : m_requests(std::move(requests)), m_clock(clock)
{
}

CupsSpooler::~CupsSpooler()
{
    if (m_subscription)
        m_requests->unsubscribe(m_subscription);
}

QStringList CupsSpooler::printerNames()
{
    QStringList names = m_requests->printers().value_or(QStringList());
    m_knownPrinters.clear();
    m_addedPrinters.clear();
    for (const QString& name : names)
        m_knownPrinters.insert(name.toCaseFolded());
    return names;
}

QStringList CupsSpooler::takeAddedPrinters()
{
    return std::exchange(m_addedPrinters, QStringList());
}

void CupsSpooler::notePrinter(const QString& name)
{
    if (!name.isEmpty() && !m_knownPrinters.contains(name.toCaseFolded())) {
        m_knownPrinters.insert(name.toCaseFolded());
        m_addedPrinters.append(name);
    }
}

QStringList CupsSpooler::takeNotes()
{
    return std::exchange(m_notes, QStringList());
}

void CupsSpooler::beginPoll()
{
    const std::int64_t now = m_clock.monotonicMs();
    bool changed = false;
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->second.shown) {
            m_finished[it->first] = now;
            it = m_jobs.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    std::erase_if(m_finished, [&](const auto& entry) { return now - entry.second >= kFinishedKeepMs; });
    if (!m_polling) {
        keepSubscription(now);
        if (m_subscription && now >= m_nextPull)
            changed |= pull(now);
    }
    if (m_polling || m_changed || now >= m_nextListing) {
        m_changed = false;
        m_nextListing = now + kListingMs;
        m_listed = list(now);
        changed = true;
    }
    // Most polls learn nothing new: they list what the last one did.
    if (!changed)
        return;
    m_view.clear();
    if (!m_listed)
        return;
    const std::int64_t seconds = m_jobs.empty() ? 0 : m_clock.secondsSinceEpoch();
    for (auto& [id, tracked] : m_jobs) {
        m_view.push_back(jobInfoOf(tracked.job, seconds));
        tracked.shown = tracked.final;
        notePrinter(m_view.back().pPrinterName);
    }
}

void CupsSpooler::keepSubscription(std::int64_t now)
{
    const std::int64_t halfLeaseMs = std::int64_t{kLeaseSeconds} * 500;
    if (m_subscription && now >= m_renewAt) {
        if (m_requests->renew(m_subscription, kLeaseSeconds)) {
            m_renewAt = now + halfLeaseMs;
        } else {
            m_subscription = 0;  // gone with a restart of the server, or no answer: made anew
            m_nextSubscribe = now;
        }
    }
    if (m_subscription || now < m_nextSubscribe)
        return;
    const CupsSubscription made = m_requests->subscribe(kLeaseSeconds);
    switch (made.status) {
    case CupsSubscription::Made:
        m_subscription = made.id;
        m_nextSequence = 1;
        m_renewAt = now + halfLeaseMs;
        m_nextPull = now;
        m_changed = true;  // what happened before it is learnt from a listing
        break;
    case CupsSubscription::Refused:
        m_polling = true;
        m_notes << QStringLiteral("The print server refuses event subscriptions: its queues are listed at every poll");
        break;
    case CupsSubscription::Unreachable:
        m_nextSubscribe = now + kListingMs;
        break;
    }
}

bool CupsSpooler::pull(std::int64_t now)
{
    m_nextPull = now + kPullMs;
    const CupsNotifications read = m_requests->notifications(m_subscription, m_nextSequence);
    if (read.status == CupsNotifications::Unreachable) {
        m_lostContact = true;
        return false;
    }
    if (read.status == CupsNotifications::Gone) {
        m_subscription = 0;
        m_nextSubscribe = now;
        keepSubscription(now);
        return false;
    }
    // Back after a silence, or events dropped before these: a listing tells what was missed.
    if (std::exchange(m_lostContact, false) || (!read.events.empty() && read.events.front().sequence > m_nextSequence))
        m_changed = true;
    for (const CupsEvent& event : read.events) {
        if (event.sequence < m_nextSequence)
            continue;
        m_nextSequence = event.sequence + 1;
        take(event);
    }
    return !read.events.empty();
}

void CupsSpooler::take(const CupsEvent& event)
{
    if (event.kind == u"printer-added")
        notePrinter(event.printerName);
    if (event.jobId <= 0 || m_finished.contains(event.jobId))
        return;
    m_changed = true;
    auto [it, added] = m_jobs.try_emplace(event.jobId);
    Tracked& tracked = it->second;
    CupsJob& job = tracked.job;
    if (added) {
        // All an event tells of a job that no listing has shown yet.
        job.id = event.jobId;
        job.printerUri = event.printerName;
        job.name = event.name;
    }
    if (tracked.final)
        return;
    if (event.state > 0)
        job.state = event.state;
    job.impressionsCompleted = std::max(job.impressionsCompleted, event.impressionsCompleted);
    if (job.processingAt == 0 && (event.state == IppJobState::Processing || event.impressionsCompleted > 0))
        job.processingAt = m_clock.secondsSinceEpoch();
    if (event.state >= IppJobState::Canceled) {
        tracked.ended = true;
        // Already forgotten by the server: this event is the last word on it.
        tracked.final = tracked.goneAt != 0;
    }
}

bool CupsSpooler::list(std::int64_t now)
{
    auto active = m_requests->activeJobs();
    if (!active)
        return false;
    for (auto& [id, tracked] : m_jobs)
        tracked.listed = false;
    for (const CupsJob& job : *active) {
        if (m_finished.contains(job.id))
            continue;
        Tracked& tracked = m_jobs[job.id];
        takeJob(tracked.job, job);
        tracked.listed = true;
        tracked.goneAt = 0;
        // A job that ended between the listing's two questions is listed as it ended.
        if (job.state >= IppJobState::Canceled)
            tracked.ended = tracked.final = true;
    }

    for (auto& [id, tracked] : m_jobs) {
        if (tracked.listed || tracked.final)
            continue;
        const auto last = m_requests->job(id);
        if (!last)
            return false;  // the departures wait for a listing that can ask for them
        if (*last) {
            takeJob(tracked.job, **last);
            // Still queued: it came after the listing, which will show it next time.
            tracked.ended = tracked.final = tracked.job.state >= IppJobState::Canceled;
            tracked.listed = !tracked.final;
            continue;
        }
        // The server keeps no history: the job's end event holds its count. Without events the
        // last listing is all there is.
        if (tracked.ended || m_polling) {
            tracked.final = true;
            continue;
        }
        if (tracked.goneAt == 0)
            tracked.goneAt = now;
        if (now - tracked.goneAt >= kEndWaitMs)
            tracked.final = true;  // no end event came: as last seen
        else
            m_nextPull = std::min(m_nextPull, now + kEndPullMs);
    }
    return true;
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
