#include "platform/spooler/CupsSpooler.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <set>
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
constexpr int kPullsAtOnce = 10;          // while each brings events; the next poll goes on
constexpr std::int64_t kPageLogMs = 200;  // the page log, read again while a record is awaited
constexpr int kPageLogPiecesAtOnce = 4;   // a longer backlog is read on in the next polls
constexpr std::size_t kKeptRecords = 4096;
constexpr std::int64_t kShortestRenewalMs = 500;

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
    m_dropped.clear();
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->second.shown) {
            const CupsJob& job = it->second.job;
            m_finished[it->first] = now;
            m_done[{job.id, job.createdAt}] = {job.completedAt, job.impressionsCompleted, now};
            m_dropped.insert(it->first);
            it = m_jobs.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    // Where the server forgets its jobs, the page log is the one record of them: a job shown
    // finished is kept from being shown again from its page record until a reading has passed it.
    std::erase_if(m_finished, [&](const auto& entry) {
        return now - entry.second >= kFinishedKeepMs &&
               (!m_forgets || !m_pageLogReadable || entry.second + kEndWaitMs < m_pageLogReadAt);
    });
    std::erase_if(m_byRecord, [&](const auto& entry) { return now - entry.second >= kFinishedKeepMs; });
    keepSubscription(now);
    if (m_subscription && now >= m_nextPull)
        changed |= pull(now);
    if (m_polling || m_changed || now >= m_nextListing) {
        m_changed = false;
        m_nextListing = now + kListingMs;
        m_listed = list(now);
        changed = true;
        // After a silence (a restart of the server, perhaps) the finished jobs tell what was missed.
        if (!m_listed)
            m_lostContact = m_configurationDue = true;
        else if (m_polling && std::exchange(m_lostContact, false))
            m_finishedDue = true;
    }
    if (m_listed && std::exchange(m_configurationDue, false))
        readConfiguration();
    if (m_listed && (m_finishedDue || (m_polling && now >= m_nextFinishedListing)))
        changed |= listFinished(now);
    if (m_listed && m_pageLogDue && now >= m_nextPageLog) {
        readPageLog(now);
        changed = true;
    }
    // Most polls learn nothing new: they list what the last one did.
    if (!changed)
        return;
    // A job shown finished already, met again through its late events or a listing of finished jobs.
    std::erase_if(m_jobs, [&](const auto& entry) {
        const CupsJob& job = entry.second.job;
        if (!entry.second.final || job.createdAt == 0)
            return false;
        const auto done = m_done.find({job.id, job.createdAt});
        return done != m_done.end() && done->second.completedAt == job.completedAt;
    });
    m_view.clear();
    if (!m_listed)
        return;
    const std::int64_t seconds = m_jobs.empty() ? 0 : m_clock.secondsSinceEpoch();
    for (auto& [id, tracked] : m_jobs) {
        // A job just shown finished is missing from one poll before its id is shown again.
        if (m_dropped.contains(id))
            continue;
        CupsJob job = tracked.job;
        job.impressionsCompleted = std::max(0, job.impressionsCompleted - tracked.printedBefore);
        m_view.push_back(jobInfoOf(job, seconds));
        tracked.shown = tracked.final && !tracked.awaitsRecord;
        notePrinter(m_view.back().pPrinterName);
    }
}

void CupsSpooler::polling(std::int64_t now, const QString& note)
{
    m_polling = true;
    m_nextSubscribe = now + kResubscribeMs;
    m_finishedDue = true;
    if (!std::exchange(m_refusalNoted, true))
        m_notes << note;
}

std::int64_t CupsSpooler::renewalMs(int subscription)
{
    const int granted = m_requests->lease(subscription).value_or(kLeaseSeconds);
    return std::max(std::int64_t{granted > 0 ? granted : kLeaseSeconds} * 500, kShortestRenewalMs);
}

void CupsSpooler::keepSubscription(std::int64_t now)
{
    if (m_subscription && now >= m_renewAt) {
        switch (m_requests->renew(m_subscription, kLeaseSeconds)) {
        case CupsRenewal::Renewed:
            m_renewAt = now + renewalMs(m_subscription);
            m_finishedDue = true;  // a lease that ran out before it lost events
            break;
        case CupsRenewal::Gone:  // gone with a restart of the server: made anew
            m_subscription = 0;
            m_nextSubscribe = now;
            m_configurationDue = true;
            break;
        case CupsRenewal::Unreachable:  // kept: another would be a second one on the server
            m_renewAt = now + kPullMs;
            break;
        }
    }
    if (m_subscription || now < m_nextSubscribe)
        return;
    const CupsSubscription made = m_requests->subscribe(kLeaseSeconds);
    switch (made.status) {
    case CupsSubscription::Made:
        m_subscription = made.id;
        m_polling = false;
        m_nextSequence = 1;
        m_renewAt = now + renewalMs(made.id);
        m_nextPull = now;
        m_changed = true;      // what happened before it is learnt from a listing
        m_finishedDue = true;  // and from the finished jobs
        break;
    case CupsSubscription::Refused:
        polling(now,
                QStringLiteral("The print server refuses event subscriptions: its queues are listed at every poll"));
        break;
    case CupsSubscription::Unreachable:
        m_nextSubscribe = now + kListingMs;
        break;
    }
}

bool CupsSpooler::pull(std::int64_t now)
{
    bool came = false;
    for (int i = 0; i < kPullsAtOnce && m_subscription; ++i) {
        const CupsNotifications read = m_requests->notifications(m_subscription, m_nextSequence);
        if (read.status == CupsNotifications::Unreachable) {
            m_lostContact = true;
            break;
        }
        if (read.status == CupsNotifications::Gone) {
            m_subscription = 0;
            m_nextSubscribe = now;
            m_configurationDue = true;
            keepSubscription(now);
            break;
        }
        if (read.status == CupsNotifications::Refused) {
            // Of no use, and it would hold one of the server's places for subscriptions.
            m_requests->unsubscribe(std::exchange(m_subscription, 0));
            polling(now,
                    QStringLiteral("The print server refuses to show its events: its queues are listed at every poll"));
            break;
        }
        // Back after a silence, or events dropped before these: listings tell what was missed.
        if (std::exchange(m_lostContact, false) ||
            (!read.events.empty() && read.events.front().sequence > m_nextSequence)) {
            m_changed = true;
            m_finishedDue = true;
            m_pageLogDue = m_pageLogDue || m_forgets;
        }
        for (const CupsEvent& event : read.events) {
            if (event.sequence < m_nextSequence)
                continue;
            m_nextSequence = event.sequence + 1;
            take(event);
        }
        if (read.events.empty())
            break;
        came = true;
    }
    // While events come, the next poll asks again.
    m_nextPull = came ? now : now + kPullMs;
    return came;
}

void CupsSpooler::take(const CupsEvent& event)
{
    if (event.kind == u"printer-added")
        notePrinter(event.printerName);
    if (event.jobId <= 0 || m_byRecord.contains(event.jobId))
        return;  // a job known by its page record alone: its late events add nothing
    const bool ends = event.state >= IppJobState::Canceled;
    if (const auto finished = m_finished.find(event.jobId); finished != m_finished.end()) {
        if (ends || event.state == 0)
            return;  // the end of a job already shown finished, told again
        // It lives again: printed again, or its id handed out anew after a restart of the server.
        m_finished.erase(finished);
    }
    m_changed = true;
    auto [it, added] = m_jobs.try_emplace(event.jobId);
    Tracked& tracked = it->second;
    CupsJob& job = tracked.job;
    if (!added && event.kind == u"job-created") {
        // The id names a new job: the one followed was lost with a crash of the server.
        if (tracked.asListed.impressionsCompleted > 0) {
            replaced(tracked);
            m_finishedDue = true;  // the new one is learnt from the finished jobs, or a listing
            return;
        }
        tracked = Tracked();
        added = true;
    }
    if (added) {
        // All an event tells of a job that no listing has shown yet.
        job.id = event.jobId;
        job.printerUri = event.printerName;
        job.name = event.name;
        // Its page record comes after its creation; a later event may be stamped a moment after the record.
        firstSeen(tracked, event.at > 0 ? event.at - (event.kind == u"job-created" ? 0 : 1) : 0);
    }
    if (tracked.final)
        return;
    if (event.state > 0)
        job.state = event.state;
    job.impressionsCompleted = std::max(job.impressionsCompleted, event.impressionsCompleted);
    if (job.processingAt == 0 && (event.state == IppJobState::Processing || event.impressionsCompleted > 0))
        job.processingAt = m_clock.secondsSinceEpoch();
    if (ends) {
        tracked.ended = true;
        // Gone from the list already: this event is the last word on it, or its page record.
        if (tracked.goneAt != 0) {
            tracked.final = true;
            if (tracked.notFound && event.state == IppJobState::Completed)
                forgottenOnItsQueue(job);
            if (tracked.notFound || m_forgets)
                awaitRecord(tracked, m_clock.monotonicMs());
        }
    }
}

void CupsSpooler::vanish(Tracked& tracked)
{
    if (tracked.job.state < IppJobState::Canceled)
        tracked.job.state = IppJobState::Canceled;
    tracked.ended = tracked.final = true;
    tracked.listed = false;
}

void CupsSpooler::replaced(Tracked& tracked)
{
    if (tracked.asListed.id != 0)
        tracked.job = tracked.asListed;
    else
        tracked.job.impressionsCompleted = tracked.job.processingAt = 0;
    vanish(tracked);
}

void CupsSpooler::awaitRecord(Tracked& tracked, std::int64_t now)
{
    if (!m_pageLogReadable)
        return;
    tracked.awaitsRecord = true;
    tracked.goneAt = now;
    m_pageLogDue = true;
}

bool CupsSpooler::adopt(Tracked& tracked, const CupsJob& job)
{
    if (tracked.job.createdAt != 0 && job.createdAt != 0 && tracked.job.createdAt != job.createdAt)
        return false;
    if (tracked.job.createdAt == 0 && job.createdAt != 0) {
        // Printed again: what it printed before was shown then.
        const auto done = m_done.find({job.id, job.createdAt});
        if (done != m_done.end())
            tracked.printedBefore = done->second.printed;
    }
    takeJob(tracked.job, job);
    tracked.asListed = tracked.job;
    if (job.createdAt != 0)
        tracked.notBefore = job.createdAt;
    return true;
}

void CupsSpooler::firstSeen(Tracked& tracked, std::int64_t serverTime)
{
    tracked.notBefore = serverTime;
    tracked.logFrom = m_pageLog.offset < 0 ? -1 : m_pageLogBase + m_pageLog.offset;  // -1: set by the first read
}

const CupsPageRecord* CupsSpooler::recordOf(int id, const Tracked& tracked) const
{
    const QString printer = printerNameOfUri(tracked.job.printerUri);
    for (auto r = m_records.rbegin(); r != m_records.rend(); ++r) {
        if (r->jobId != id)
            continue;
        // One from before the job was first seen is of another job of that id: a restarted server hands ids out again.
        if (tracked.notBefore > 0 ? r->writtenAt < tracked.notBefore : r->offset < tracked.logFrom)
            continue;
        if (!printer.isEmpty() && printer.compare(r->printerName, Qt::CaseInsensitive) != 0)
            continue;
        return &*r;
    }
    return nullptr;
}

void CupsSpooler::takeHost(int id, Tracked& tracked, const CupsPageRecord& record)
{
    if (!tracked.job.host.isEmpty())
        return;  // the server's answer named it: free text in its log never names another
    if (const auto host = pageRecordHost(record, tracked.job.name))
        tracked.job.host = *host;
    else
        m_notes << QStringLiteral("The print server's page record of job %1 on %2 does not tell its client for "
                                  "certain (blanks in its free text): its pages are counted without a client name")
                       .arg(id)
                       .arg(record.printerName);
}

bool CupsSpooler::list(std::int64_t now)
{
    auto active = m_requests->activeJobs();
    if (!active)
        return false;
    for (auto& [id, tracked] : m_jobs)
        tracked.listed = false;
    for (const CupsJob& job : *active) {
        const bool ended = job.state >= IppJobState::Canceled;
        if (m_finished.contains(job.id)) {
            if (ended)
                continue;
            m_finished.erase(job.id);  // printed again, or a new job of a reused id
        }
        auto [it, added] = m_jobs.try_emplace(job.id);
        Tracked& tracked = it->second;
        if (!added && !adopt(tracked, job)) {
            // The id names a new job: the one followed was lost with a crash of the server.
            if (tracked.asListed.impressionsCompleted > 0) {
                replaced(tracked);
                m_changed = true;  // the new one in the next listing
                continue;
            }
            tracked = Tracked();
            added = true;
        }
        if (added) {
            adopt(tracked, job);
            firstSeen(tracked, job.createdAt);
        }
        tracked.listed = true;
        tracked.goneAt = 0;
        tracked.notFound = false;
        // A job that ended between the listing's two questions is listed as it ended.
        if (ended)
            tracked.ended = tracked.final = true;
    }

    for (auto& [id, tracked] : m_jobs) {
        if (tracked.listed || tracked.final)
            continue;
        const CupsJobAnswer last = m_requests->job(id);
        if (last.status == CupsJobAnswer::Unreachable)
            return false;  // the departures wait for a listing that can ask for them
        if (last.status == CupsJobAnswer::Found && adopt(tracked, last.job)) {
            // Still queued: it came after the listing, which will show it next time.
            tracked.ended = tracked.final = tracked.job.state >= IppJobState::Canceled;
            tracked.listed = !tracked.final;
            continue;
        }
        if (last.status == CupsJobAnswer::Found) {
            replaced(tracked);  // its id names another job now: the one followed was lost with a crash
            continue;
        }
        // A refusal says nothing of the job: it is shown as its events and the last listing tell.
        tracked.notFound = last.status == CupsJobAnswer::NotFound;
        if (!tracked.notFound && !std::exchange(m_lookupRefusalNoted, true))
            m_notes << QStringLiteral("The print server refuses to show a job that has left its queue: it is counted "
                                      "as its events and the last listing tell");
        // Forgotten: its end event and its page record tell what it printed. Without events the
        // last listing and the page record are all there is.
        if (tracked.ended || (tracked.notFound && m_polling)) {
            if (tracked.notFound && tracked.job.state == IppJobState::Completed)
                forgottenOnItsQueue(tracked.job);
            vanish(tracked);
            if (tracked.notFound || m_forgets)
                awaitRecord(tracked, now);
            continue;
        }
        if (tracked.goneAt == 0)
            tracked.goneAt = now;
        if (now - tracked.goneAt >= kEndWaitMs) {
            vanish(tracked);  // no end event came: what it printed so far
            if (m_forgets)
                awaitRecord(tracked, now);
        } else {
            m_nextPull = std::min(m_nextPull, now + kEndPullMs);
        }
    }
    return true;
}

bool CupsSpooler::listFinished(std::int64_t now)
{
    const auto finished = m_requests->completedJobs();
    if (!finished)
        return false;
    m_finishedDue = false;
    m_nextFinishedListing = now + kListingMs;
    std::set<JobKey> listed;
    bool came = false;
    for (const CupsJob& job : *finished) {
        const JobKey key{job.id, job.createdAt};
        listed.insert(key);
        // Finished before the first listing of them, and no event or listing showed it: not ours.
        if (!m_finishedTaken && !m_jobs.contains(job.id)) {
            m_done[key] = {job.completedAt, job.impressionsCompleted, now};
            continue;
        }
        // Shown from its page record, which names no creation time: the same job, listed at last.
        if (m_byRecord.contains(job.id))
            continue;
        int printedBefore = 0;
        if (const auto done = m_done.find(key); done != m_done.end()) {
            if (done->second.completedAt == job.completedAt)
                continue;
            printedBefore = done->second.printed;  // printed again since
        }
        const auto it = m_jobs.find(job.id);
        if (it != m_jobs.end()) {
            Tracked& tracked = it->second;
            if (adopt(tracked, job)) {
                tracked.ended = tracked.final = true;
                tracked.awaitsRecord = false;
                came = true;
            } else {
                m_finishedDue = true;  // another job of that id is still followed: the next listing
            }
            continue;
        }
        if (m_dropped.contains(job.id)) {
            m_finishedDue = true;
            continue;
        }
        Tracked& tracked = m_jobs[job.id];
        tracked.job = job;
        tracked.printedBefore = printedBefore;
        tracked.ended = tracked.final = true;
        m_finished.erase(job.id);
        came = true;
    }
    if (!std::exchange(m_finishedTaken, true) && m_pageLog.offset < 0)
        readPageLog(now);  // where the page log's own record of jobs starts being ours
    std::erase_if(m_done, [&](const auto& entry) {
        return !listed.contains(entry.first) && now - entry.second.at >= kFinishedKeepMs;
    });
    return came;
}

void CupsSpooler::readPageLog(std::int64_t now)
{
    m_pageLogDue = false;
    m_nextPageLog = now + kPageLogMs;
    CupsPageLogRead read;
    std::vector<CupsPageRecord> fresh;
    bool more = false;
    const bool first = m_pageLog.offset < 0;
    for (int i = 0; i < kPageLogPiecesAtOnce; ++i) {
        read = m_requests->pageLog(m_pageLog);
        if (read.status != CupsPageLogRead::Read)
            break;
        if (read.piece.renewed)
            m_pageLogBase += std::max<std::int64_t>(m_pageLog.offset, 0);  // put aside: a new log from its start
        std::vector<CupsPageRecord> records = pageRecordsOf(read.piece.lines, m_pageLogBase + read.piece.from);
        std::move(records.begin(), records.end(), std::back_inserter(fresh));
        m_pageLog = read.piece.next;
        more = read.piece.more;
        if (!more)
            break;
    }
    m_records.insert(m_records.end(), fresh.begin(), fresh.end());
    while (m_records.size() > kKeptRecords)
        m_records.pop_front();
    if (first && m_pageLog.offset >= 0) {
        // What the log held before its first read is no job's but those already followed, by their time.
        for (auto& [id, tracked] : m_jobs)
            if (tracked.logFrom < 0)
                tracked.logFrom = m_pageLogBase + m_pageLog.offset;
        fresh.clear();
    }

    const bool unread = read.status != CupsPageLogRead::Read;
    if (unread)
        m_pageLogReadable = read.status != CupsPageLogRead::Refused;
    else if (!more)
        m_pageLogReadAt = now;  // read up to its end: the records of jobs shown finished before are behind
    bool awaited = false;
    for (auto& [id, tracked] : m_jobs) {
        if (!tracked.awaitsRecord)
            continue;
        if (const CupsPageRecord* record = recordOf(id, tracked)) {
            takeHost(id, tracked, *record);
            tracked.job.impressionsCompleted = record->pages;
            if (tracked.job.state < IppJobState::Canceled || tracked.job.processingAt == 0) {
                tracked.job.state = IppJobState::Completed;
                tracked.job.processingAt = m_clock.secondsSinceEpoch();
            }
            tracked.awaitsRecord = false;
        } else if (!m_pageLogReadable || now - tracked.goneAt >= kEndWaitMs) {
            tracked.awaitsRecord = false;  // none came, or none can: as the events said
        } else {
            awaited = true;
        }
    }
    // Where the server keeps no history, a job no event or listing showed is known by its record alone.
    if (m_forgets)
        for (const CupsPageRecord& record : fresh) {
            if (m_jobs.contains(record.jobId) || shownFinished(record.jobId))
                continue;
            Tracked& tracked = m_jobs[record.jobId];
            tracked.job.id = record.jobId;
            tracked.job.printerUri = record.printerName;
            takeHost(record.jobId, tracked, record);
            tracked.job.copies = 1;
            tracked.job.impressionsCompleted = record.pages;
            tracked.job.state = IppJobState::Completed;
            tracked.job.processingAt = m_clock.secondsSinceEpoch();
            tracked.ended = tracked.final = true;
            m_byRecord[record.jobId] = now;
        }
    m_pageLogDue = awaited || (more && !unread);
}

void CupsSpooler::askNow()
{
    m_changed = m_finishedDue = true;
    m_nextPull = m_nextPageLog = 0;
}

bool CupsSpooler::settling() const
{
    return m_pageLogDue || std::any_of(m_jobs.begin(), m_jobs.end(),
                                       [](const auto& entry) { return entry.second.final || entry.second.goneAt != 0; });
}

bool CupsSpooler::shownFinished(int id) const
{
    const auto done = m_done.lower_bound({id, std::numeric_limits<std::int64_t>::min()});
    return m_finished.contains(id) || (done != m_done.end() && done->first.first == id);
}

void CupsSpooler::readConfiguration()
{
    const auto configuration = m_requests->configuration();
    if (!configuration)
        return;  // not this user's to read: what the jobs show tells
    const std::optional<bool> keeps = keepsJobHistory(*configuration);
    m_historyStated = keeps.has_value();
    if (keeps)
        m_forgets = !*keeps;
}

void CupsSpooler::forgottenOnItsQueue(const CupsJob& job)
{
    if (m_forgets || m_historyStated)
        return;
    const QString queue = printerNameOfUri(job.printerUri);
    const auto printers = m_requests->printers();
    if (!queue.isEmpty() && printers && printers->contains(queue, Qt::CaseInsensitive))
        m_forgets = true;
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
