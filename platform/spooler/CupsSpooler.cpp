#include "platform/spooler/CupsSpooler.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace platform {
namespace {

// The count of a job only grows: a listing or an event that knows less is older news.
void takeJob(JobLedger::Entry& into, const CupsJob& from)
{
    const int counted = std::max(into.job.impressionsCompleted, from.impressionsCompleted);
    into.job = from;
    into.job.impressionsCompleted = counted;
    JobLedger::heard(into, std::max({from.createdAt, from.processingAt, from.completedAt}));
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
    // The jobs shown finished in the last view are missing from this one: the program counts them now.
    bool changed = !m_justBilled.isEmpty();
    forgetSettled(now);
    keepSubscription(now);
    if (m_subscription && now >= m_nextPull)
        changed |= pull(now);
    if (m_polling || m_changed || now >= m_nextListing) {
        m_changed = false;
        m_nextListing = now + kListingMs;
        m_listed = list(now);
        if (m_listed)
            m_listedAt = now;
        changed = true;
        // After a silence (a restart of the server, perhaps) the finished jobs tell what was missed.
        if (!m_listed)
            m_lostContact = m_configurationDue = true;
        else if (m_polling && std::exchange(m_lostContact, false))
            m_finishedDue = true;
    }
    if (m_listed && std::exchange(m_configurationDue, false))
        readConfiguration();
    if (m_listed && !m_orphans.empty() && m_listedAt > m_orphansReadAt &&
        (!m_subscription || m_pulledAt > m_orphansReadAt)) {
        billOrphans();
        changed = true;
    }
    if (m_listed && (m_finishedDue || (m_polling && now >= m_nextFinishedListing)))
        changed |= listFinished(now);
    // Where the server forgets its jobs and no events are followed, or events were lost a moment
    // ago, the page log is read at the safety pace too: the one record of a job that came and went
    // between two listings, written after the read that followed the loss.
    if (m_forgets && m_pageLogReadable && (!m_subscription || now < m_eventsLostUntil) && now >= m_nextPageLogSweep) {
        m_nextPageLogSweep = now + kListingMs;
        m_pageLogDue = true;
    }
    bool pageLogRead = false;
    if (m_listed && m_pageLogDue && now >= m_nextPageLog) {
        readPageLog(now);
        changed = pageLogRead = true;
    }
    // Answered: the queues listed and what was due with them read, or the server not there at all.
    const bool answered = m_askPending &&
                          (!m_listed || (!m_finishedDue && (!m_pageLogDue || pageLogRead) && m_orphans.empty()));
    if (answered)
        m_askPending = false;
    // Most polls learn nothing new: they list what the last one did.
    if (changed)
        buildView(now);
    // What the answer showed finished is counted by the next poll that lists: the last of the answer.
    if (answered)
        m_answerShown = m_listed && !m_justBilled.isEmpty();
}

void CupsSpooler::buildView(std::int64_t now)
{
    m_view.clear();
    if (!m_listed)
        return;
    const QSet<int> justBilled = std::exchange(m_justBilled, QSet<int>());
    m_answerShown = false;
    const std::int64_t seconds = m_clock.secondsSinceEpoch();
    QSet<int> shown;
    // One job of an id at a time, one to be shown finished first (one known by its page record
    // alone may share its id with the job a restarted server gave it to since); one just shown
    // finished is missing from one view first.
    for (const bool finishing : {true, false}) {
        for (auto& [id, entry] : m_ledger.entries()) {
            const bool billedNow = entry.phase == JobLedger::Phase::Finished && entry.recordDueMs == 0;
            const bool live = entry.phase == JobLedger::Phase::Waiting || entry.phase == JobLedger::Phase::Finished;
            if (!(finishing ? billedNow : live) || justBilled.contains(id) || shown.contains(id))
                continue;
            shown.insert(id);
            // Gone without a word of its end: it ended as last seen, and one never printed adds nothing.
            if (billedNow && !entry.finalWord)
                JobLedger::lose(entry);
            CupsJob job = entry.job;
            job.impressionsCompleted = std::max(0, job.impressionsCompleted - entry.billedBefore);
            m_view.push_back(jobInfoOf(job, seconds));
            notePrinter(m_view.back().pPrinterName);
            if (billedNow) {
                if (!entry.finalWord && entry.job.processingAt > 0)
                    m_notes << QStringLiteral("The print server let job %1 on %2 go without telling what it printed: "
                                              "it is counted as last seen, %3 pages")
                                   .arg(id)
                                   .arg(printerNameOfUri(entry.job.printerUri))
                                   .arg(job.impressionsCompleted);
                JobLedger::bill(entry, now);
                m_justBilled.insert(id);
            }
        }
    }
    // In the order of their ids, as the server lists them.
    std::sort(m_view.begin(), m_view.end(), [](const JobInfo2& a, const JobInfo2& b) { return a.JobId < b.JobId; });
}

void CupsSpooler::forgetSettled(std::int64_t now)
{
    // Kept while the server may still list it, or its page record may still come: met again, it is old news.
    m_ledger.forget([&](const Entry& entry) {
        return now - entry.settledMs >= kFinishedKeepMs && !entry.kept &&
               (!m_forgets || !m_pageLogReadable || entry.settledMs + kEndWaitMs < m_pageLogReadAt);
    });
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
        eventsLost(now);       // or, where the server forgets them, from their records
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
            eventsLost(now);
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
    m_pulledAt = now;
    return came;
}

void CupsSpooler::take(const CupsEvent& event)
{
    if (event.kind == u"printer-added")
        notePrinter(event.printerName);
    if (event.jobId <= 0)
        return;
    const bool ends = event.state >= IppJobState::Canceled;
    const bool created = event.kind == u"job-created";
    Entry* entry = m_ledger.live(event.jobId);
    // Of another job where it is its creation, later than the one followed, or another name.
    const bool renamed = entry && !event.name.isEmpty() && !entry->job.name.isEmpty() && event.name != entry->job.name;
    if (entry && (renamed || (created && entry->notBefore > 0 && event.at > entry->notBefore + 1))) {
        // The id names a new job: the one followed was lost with a crash of the server.
        loseToCrash(*entry, m_clock.monotonicMs(), event.at);
        entry = nullptr;
    }
    if (!entry) {
        Entry* last = m_ledger.latest(event.jobId);
        // Where the server keeps no history nothing is printed again: an event stamped after all it
        // told of the job shown finished is of another job of that id (handed out again by a restart).
        const bool another = m_forgets && last && event.at > 0 && last->lastAt > 0 && event.at > last->lastAt;
        if (last && !created && !another) {
            // The end of a job shown finished already told again, or an event of it that came late.
            if (ends || event.state == 0 || (event.at > 0 && event.at <= last->lastAt) || m_forgets)
                return;
            JobLedger::reopen(*last);  // it lives again: printed again
            entry = last;
        } else if (last && created && event.at > 0 && last->notBefore >= event.at) {
            return;  // its creation, told after a listing showed it
        } else {
            // All an event tells of a job met first through it.
            CupsJob job;
            job.id = event.jobId;
            job.printerUri = event.printerName;
            job.name = event.name;
            // Its page record comes after its creation; a later event may be stamped a moment after the record.
            entry = &m_ledger.open(job, event.at > 0 ? event.at - (created ? 0 : 1) : 0, logPosition());
        }
    }
    m_changed = true;
    if (entry->phase != JobLedger::Phase::Waiting)
        return;
    JobLedger::heard(*entry, event.at);
    CupsJob& job = entry->job;
    if (event.state > 0)
        job.state = event.state;
    job.impressionsCompleted = std::max(job.impressionsCompleted, event.impressionsCompleted);
    if (job.processingAt == 0 && (event.state == IppJobState::Processing || event.impressionsCompleted > 0))
        job.processingAt = m_clock.secondsSinceEpoch();
    if (!ends)
        return;
    entry->ended = entry->finalWord = true;
    // Gone from the list already: this event is the last word on it, or its page record.
    if (entry->goneAtMs != 0) {
        if (entry->notFound && event.state == IppJobState::Completed)
            forgottenOnItsQueue(job);
        if (entry->notFound || m_forgets)
            finishAwaitingRecord(*entry, m_clock.monotonicMs());
        else
            JobLedger::finish(*entry);
    }
}

void CupsSpooler::eventsLost(std::int64_t now)
{
    if (!m_forgets)
        return;
    m_pageLogDue = true;
    m_eventsLostUntil = now + kEndWaitMs;
    m_nextPageLogSweep = now + kListingMs;
}

void CupsSpooler::loseToCrash(Entry& entry, std::int64_t now, std::int64_t nextBegan)
{
    JobLedger::lose(entry, nextBegan);
    // It may have ended just before the crash: its page record, written then, tells what it printed.
    finishAwaitingRecord(entry, now);
}

void CupsSpooler::finishAwaitingRecord(Entry& entry, std::int64_t now)
{
    JobLedger::finish(entry, m_pageLogReadable ? now + kEndWaitMs : 0);
    m_pageLogDue = m_pageLogDue || m_pageLogReadable;
}

std::int64_t CupsSpooler::logPosition() const
{
    return m_pageLog.offset < 0 ? -1 : m_pageLogBase + m_pageLog.offset;  // -1: set by the first read
}

void CupsSpooler::takeHost(Entry& entry, const CupsPageRecord& record)
{
    if (!entry.job.host.isEmpty())
        return;  // the server's answer named it: free text in its log never names another
    if (const auto host = pageRecordHost(record, entry.job.name))
        entry.job.host = *host;
    else
        m_notes << QStringLiteral("The print server's page record of job %1 on %2 does not tell its client for "
                                  "certain (blanks in its free text): its pages are counted without a client name")
                       .arg(record.jobId)
                       .arg(record.printerName);
}

void CupsSpooler::noteHidden(const CupsJob& job)
{
    // The server names the client of every job it shows in full; one it hides it from shows none.
    if (job.host.isEmpty() && !std::exchange(m_hostsHiddenNoted, true))
        m_notes << QStringLiteral("The print server hides its jobs' clients from this user: their pages are counted "
                                  "without a client name (a user of the server's system group, lpadmin, sees them)");
}

bool CupsSpooler::list(std::int64_t now)
{
    auto active = m_requests->activeJobs();
    if (!active)
        return false;
    for (auto& [id, entry] : m_ledger.entries())
        entry.listed = false;
    for (const CupsJob& job : *active) {
        const bool ended = job.state >= IppJobState::Canceled;
        noteHidden(job);
        Entry* entry = m_ledger.live(job.id);
        if (entry && entry->phase == JobLedger::Phase::Finished && !ended) {
            // Ended already: a job of its id still queued is another, handed out again after a crash,
            // listed once the ended one is shown; a record written since is the new one's.
            if (entry->endedBefore == 0)
                entry->endedBefore = job.createdAt;
            m_changed = true;
            continue;
        }
        const bool renamed = entry && !job.name.isEmpty() && !entry->job.name.isEmpty() && job.name != entry->job.name;
        if (entry &&
            (renamed || (entry->job.createdAt != 0 && job.createdAt != 0 && entry->job.createdAt != job.createdAt))) {
            // The id names a new job: the one followed was lost with a crash of the server.
            loseToCrash(*entry, now, job.createdAt);
            m_changed = m_finishedDue = true;  // the new one in the next listings, once the lost one is shown
            continue;
        }
        Entry* same = m_ledger.ofJob(job.id, job.createdAt);
        if (!entry && same) {
            if (ended && (same->job.completedAt == 0 || same->job.completedAt == job.completedAt))
                continue;              // shown finished already
            JobLedger::reopen(*same);  // printed again
            entry = same;
        } else if (entry && same && same != entry && entry->job.createdAt == 0) {
            entry->billedBefore = same->job.impressionsCompleted;  // met again by its events: printed again
        }
        if (!entry)
            entry = &m_ledger.open(job, job.createdAt, logPosition());
        takeJob(*entry, job);
        if (job.createdAt != 0)
            entry->notBefore = job.createdAt;
        entry->listed = true;
        entry->goneAtMs = 0;
        entry->notFound = false;
        // A job that ended between the listing's two questions is listed as it ended.
        if (ended) {
            entry->finalWord = true;
            JobLedger::finish(*entry);
        }
    }
    for (auto& [id, entry] : m_ledger.entries())
        if (entry.phase == JobLedger::Phase::Waiting && !entry.listed && !depart(entry, now))
            return false;  // the departures wait for a listing that can ask for them
    return true;
}

bool CupsSpooler::depart(Entry& entry, std::int64_t now)
{
    const CupsJobAnswer last = m_requests->job(entry.job.id);
    if (last.status == CupsJobAnswer::Unreachable)
        return false;
    if (last.status == CupsJobAnswer::Found) {
        if (entry.job.createdAt != 0 && last.job.createdAt != 0 && entry.job.createdAt != last.job.createdAt) {
            loseToCrash(entry, now,
                        last.job.createdAt);  // its id names another job now: the one followed was lost with a crash
            m_finishedDue = true;             // the new one, where it has finished already
            return true;
        }
        noteHidden(last.job);
        takeJob(entry, last.job);
        if (last.job.createdAt != 0)
            entry.notBefore = last.job.createdAt;
        if (last.job.state >= IppJobState::Canceled) {
            entry.finalWord = true;
            JobLedger::finish(entry);
        } else {
            entry.listed = true;  // still queued: it came after the listing, which will show it next time
        }
        return true;
    }
    entry.notFound = last.status == CupsJobAnswer::NotFound;
    if (!entry.notFound) {
        // A refusal says nothing of the job: the finished jobs the server keeps tell its end, else
        // its page record, else its events and the last listing.
        if (!std::exchange(m_lookupRefusalNoted, true))
            m_notes << QStringLiteral("The print server refuses to show a job that has left its queue: it is counted "
                                      "from the finished jobs the server lists, else from its page record, else as its "
                                      "events and the last listing tell");
        m_finishedDue = true;
    }
    if (entry.goneAtMs == 0)
        entry.goneAtMs = now;
    // Forgotten: its end event and its page record tell what it printed. Without events the last
    // listing and the page record are all there is.
    if (entry.ended || m_polling) {
        if (entry.notFound && entry.job.state == IppJobState::Completed)
            forgottenOnItsQueue(entry.job);
        if (entry.notFound || m_forgets)
            finishAwaitingRecord(entry, now);
        else
            JobLedger::finish(entry);
    } else if (now - entry.goneAtMs >= kEndWaitMs) {
        JobLedger::lose(entry);  // no end event came: what it printed so far
        if (m_forgets)
            finishAwaitingRecord(entry, now);
    } else {
        m_nextPull = std::min(m_nextPull, now + kEndPullMs);
        // Its record may tell its end before its event does.
        m_pageLogDue = m_pageLogDue || (entry.notFound && m_forgets && m_pageLogReadable);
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
    for (auto& [id, entry] : m_ledger.entries())
        entry.kept = false;
    bool came = false;
    const bool first = !std::exchange(m_finishedTaken, true);
    for (const CupsJob& job : *finished) {
        noteHidden(job);
        Entry* entry = m_ledger.live(job.id);
        Entry* same = m_ledger.ofJob(job.id, job.createdAt);
        if (entry && entry->job.createdAt != 0 && job.createdAt != 0 && entry->job.createdAt != job.createdAt) {
            // Another job of that id is followed: this one is an older job's, or the followed one was lost.
            if (same)
                same->kept = true;
            else
                m_finishedDue = true;  // the next listing tells which
            continue;
        }
        if (!entry && same) {
            same->kept = true;
            if (same->job.completedAt == 0)
                same->job.completedAt = job.completedAt;  // shown from its events: the same end
            if (same->phase == JobLedger::Phase::Gone || same->job.completedAt == job.completedAt ||
                job.impressionsCompleted <= same->job.impressionsCompleted)
                continue;
            JobLedger::reopen(*same);  // printed again since it was shown
            entry = same;
        }
        if (!entry && m_justBilled.contains(job.id)) {
            m_finishedDue = true;  // another job of that id was just shown finished: the next listing
            continue;
        }
        if (!entry) {
            if (first) {
                m_ledger.dismiss(job, now);  // finished before the spooler first looked: not ours
                continue;
            }
            entry = &m_ledger.open(job, job.createdAt, logPosition());
        }
        takeJob(*entry, job);
        if (job.createdAt != 0)
            entry->notBefore = job.createdAt;
        entry->kept = true;
        entry->finalWord = true;
        JobLedger::finish(*entry);
        came = true;
    }
    if (first && m_pageLog.offset < 0)
        readPageLog(now);  // where the page log's own record of jobs starts being ours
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
        for (auto& [id, entry] : m_ledger.entries())
            if (entry.logFrom < 0)
                entry.logFrom = m_pageLogBase + m_pageLog.offset;
        fresh.clear();
    }

    const bool unread = read.status != CupsPageLogRead::Read;
    if (unread && read.status == CupsPageLogRead::Refused && std::exchange(m_pageLogReadable, false))
        m_notes << QStringLiteral("The print server does not show this user its page log: a job it forgets before "
                                  "telling what it printed is counted as last seen, or not at all (a user of the "
                                  "server's system group, lpadmin, reads it)");
    if (!unread && !more)
        m_pageLogReadAt = now;  // read up to its end: the records of jobs shown finished before are behind
    // The records of jobs shown finished already are theirs, and old news.
    for (const CupsPageRecord& record : fresh)
        if (Entry* owner = m_ledger.ownerOf(record);
            owner && owner->recordOffset < 0 &&
            (owner->phase == JobLedger::Phase::Billed || owner->phase == JobLedger::Phase::Gone))
            owner->recordOffset = record.offset;
    const std::int64_t seconds = m_clock.secondsSinceEpoch();
    bool awaited = false;
    for (auto& [id, entry] : m_ledger.entries()) {
        // Forgotten without its end event yet: its record, where it has come, is its end.
        const bool endAwaited = entry.phase == JobLedger::Phase::Waiting && entry.notFound && m_forgets;
        if (!endAwaited && (entry.phase != JobLedger::Phase::Finished || entry.recordDueMs == 0))
            continue;
        const CupsPageRecord* found = nullptr;
        for (auto r = m_records.rbegin(); r != m_records.rend() && !found; ++r)
            if (r->jobId == id && m_ledger.ownerOf(*r) == &entry)
                found = &*r;
        if (found) {
            takeHost(entry, *found);
            JobLedger::takeRecord(entry, *found, seconds);
            if (endAwaited)
                JobLedger::finish(entry);
        } else if (endAwaited) {
            awaited = true;
        } else if (!m_pageLogReadable || now >= entry.recordDueMs) {
            entry.recordDueMs = 0;  // none came, or none can: as the events said
        } else {
            awaited = true;
        }
    }
    // Where the server keeps no history, a job no event or listing showed is known by its record
    // alone, once the events and a listing since have had their say of it (they may name its client).
    if (m_forgets)
        for (const CupsPageRecord& record : fresh)
            if (!m_ledger.ownerOf(record)) {
                m_orphans.push_back(record);
                m_orphansReadAt = now;
                m_nextPull = std::min(m_nextPull, now);
                m_changed = true;
            }
    m_pageLogDue = awaited || (more && !unread);
}

void CupsSpooler::billOrphans()
{
    const std::int64_t seconds = m_clock.secondsSinceEpoch();
    for (const CupsPageRecord& record : std::exchange(m_orphans, {})) {
        if (Entry* owner = m_ledger.ownerOf(record)) {
            // Met meanwhile: its own departure takes the record, or has taken it.
            if (owner->phase == JobLedger::Phase::Finished && owner->recordDueMs != 0) {
                takeHost(*owner, record);
                JobLedger::takeRecord(*owner, record, seconds);
            }
            continue;
        }
        CupsJob job;
        job.id = record.jobId;
        job.printerUri = record.printerName;
        job.copies = 1;
        Entry& entry = m_ledger.open(job, record.writtenAt, record.offset);
        takeHost(entry, record);
        JobLedger::takeRecord(entry, record, seconds);
        JobLedger::finish(entry);
    }
}

void CupsSpooler::askNow()
{
    m_changed = m_finishedDue = m_askPending = true;
    m_nextPull = m_nextPageLog = 0;
}

bool CupsSpooler::settling() const
{
    return m_askPending || !m_listed || m_pageLogDue || !m_orphans.empty() || !m_justBilled.isEmpty() ||
           m_ledger.settling();
}

bool CupsSpooler::askPending() const
{
    return m_askPending || (m_listed && m_answerShown);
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
