#include "platform/spooler/JobLedger.h"

#include <algorithm>

namespace platform {
namespace {

// A record that names another job name or another client than the job's own is another job's
// (one of an id a restarted server handed out again).
bool recordFits(const CupsPageRecord& record, const CupsJob& job)
{
    if (!job.name.isEmpty() && !pageRecordEndsWithName(record, job.name))
        return false;
    if (job.host.isEmpty())
        return true;
    const std::optional<QString> host = pageRecordHost(record, job.name);
    return !host || host->isEmpty() || *host == job.host;
}

}  // namespace

JobLedger::Entry& JobLedger::open(const CupsJob& job, std::int64_t notBefore, std::int64_t logFrom)
{
    Entry& entry = m_entries.emplace(job.id, Entry())->second;
    entry.job = job;
    entry.notBefore = notBefore;
    entry.logFrom = logFrom;
    return entry;
}

void JobLedger::dismiss(const CupsJob& job, std::int64_t nowMs)
{
    Entry& entry = open(job, job.createdAt, -1);
    entry.phase = Phase::Gone;
    entry.kept = true;
    entry.settledMs = nowMs;
    heard(entry, std::max(job.createdAt, job.completedAt));
}

JobLedger::Entry* JobLedger::live(int id)
{
    const auto [from, to] = m_entries.equal_range(id);
    Entry* finished = nullptr;
    for (auto it = from; it != to; ++it) {
        if (it->second.phase == Phase::Waiting)
            return &it->second;
        if (it->second.phase == Phase::Finished && !finished)
            finished = &it->second;
    }
    return finished;
}

JobLedger::Entry* JobLedger::latest(int id)
{
    // By when they began: one known by an older page record may have been met after it.
    const auto [from, to] = m_entries.equal_range(id);
    Entry* last = nullptr;
    for (auto it = from; it != to; ++it)
        if (!last || it->second.notBefore >= last->notBefore)
            last = &it->second;
    return last;
}

JobLedger::Entry* JobLedger::ofJob(int id, std::int64_t createdAt)
{
    const auto [from, to] = m_entries.equal_range(id);
    Entry* untold = nullptr;
    for (auto it = from; it != to; ++it) {
        Entry& entry = it->second;
        if (createdAt != 0 && entry.job.createdAt == createdAt)
            return &entry;
        // Met by its events or record before a listing told its creation; it began at or after it.
        if (entry.job.createdAt == 0 && (entry.notBefore == 0 || createdAt == 0 || entry.notBefore >= createdAt))
            untold = &entry;
    }
    return untold;
}

JobLedger::Entry* JobLedger::ownerOf(const CupsPageRecord& record)
{
    const auto [from, to] = m_entries.equal_range(record.jobId);
    // A record is one job's: the one that took it.
    for (auto it = from; it != to; ++it)
        if (it->second.recordOffset == record.offset)
            return &it->second;
    Entry* owner = nullptr;
    for (auto it = from; it != to; ++it) {
        Entry& entry = it->second;
        const QString printer = printerNameOfUri(entry.job.printerUri);
        if (!printer.isEmpty() && printer.compare(record.printerName, Qt::CaseInsensitive) != 0)
            continue;
        // A record from before the job began is another job's of that id.
        const bool after = entry.notBefore > 0 ? record.writtenAt >= entry.notBefore
                                               : entry.logFrom >= 0 && record.offset >= entry.logFrom;
        // A record written once its id named another job is that job's.
        if (entry.endedBefore > 0 && record.writtenAt >= entry.endedBefore)
            continue;
        if (entry.recordOffset >= 0 && entry.recordOffset != record.offset)
            continue;
        if (!recordFits(record, entry.job))
            continue;
        if (after && (!owner || entry.notBefore >= owner->notBefore))
            owner = &entry;
    }
    return owner;
}

void JobLedger::finish(Entry& entry, std::int64_t recordDueMs)
{
    entry.phase = Phase::Finished;
    entry.ended = true;
    entry.listed = false;
    entry.recordDueMs = recordDueMs;
}

void JobLedger::takeRecord(Entry& entry, const CupsPageRecord& record, std::int64_t nowSecs)
{
    entry.recordOffset = record.offset;
    entry.recordDueMs = 0;
    entry.finalWord = true;
    heard(entry, record.writtenAt);
    entry.job.impressionsCompleted = record.pages;
    // It printed: a job the server forgot unfinished, or never saw begin, is shown as completed.
    if (entry.job.state < IppJobState::Canceled || entry.job.processingAt == 0) {
        entry.job.state = IppJobState::Completed;
        entry.job.processingAt = nowSecs;
    }
}

void JobLedger::lose(Entry& entry, std::int64_t nextBegan)
{
    if (nextBegan > 0)
        entry.endedBefore = nextBegan;
    if (entry.job.state < IppJobState::Canceled)
        entry.job.state = IppJobState::Canceled;
    finish(entry);
}

void JobLedger::reopen(Entry& entry)
{
    entry.billedBefore = entry.job.impressionsCompleted;
    entry.phase = Phase::Waiting;
    entry.ended = entry.notFound = entry.finalWord = false;
    entry.goneAtMs = entry.recordDueMs = 0;
}

void JobLedger::bill(Entry& entry, std::int64_t nowMs)
{
    entry.phase = Phase::Billed;
    entry.settledMs = nowMs;
}

bool JobLedger::settling() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) {
        const Entry& entry = e.second;
        return entry.phase == Phase::Finished || (entry.phase == Phase::Waiting && entry.goneAtMs != 0);
    });
}

void JobLedger::forget(const std::function<bool(const Entry&)>& forget)
{
    std::erase_if(m_entries, [&](const auto& e) {
        return (e.second.phase == Phase::Billed || e.second.phase == Phase::Gone) && forget(e.second);
    });
}

}  // namespace platform
