#pragma once

#include "platform/spooler/CupsJobs.h"
#include "platform/spooler/PageLog.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>

namespace platform {

// Every job of a print server that the spooler has met, each once, in one phase:
//   Waiting   queued or printing: shown at every poll;
//   Finished  ended: shown once more with what it printed, once its page record has come where it
//             is awaited;
//   Billed    shown finished: the next poll no longer lists it, which is when the program counts
//             it; never shown again, unless the server prints it again;
//   Gone      left with nothing to bill (finished before the spooler first looked): never shown.
// A job is named by its id and when it began on that run of the server (its creation time, else
// its first event or page record): a server restarted after a crash hands ids out again, and a
// job of a reused id is another entry. Whether a job was billed already has one answer: its entry.
class JobLedger {
public:
    enum class Phase { Waiting, Finished, Billed, Gone };

    struct Entry {
        CupsJob job;  // as last known; its count only grows
        Phase phase = Phase::Waiting;
        int billedBefore = 0;            // of a job printed again: what its earlier showing billed
        std::int64_t notBefore = 0;      // by the server's clock: when it began, at the latest (0: not known)
        std::int64_t logFrom = -1;       // where the page log had got to when it was first met (-1: not read yet)
        std::int64_t recordOffset = -1;  // the page record it took, where it took one
        std::int64_t endedBefore = 0;    // lost with a crash: when the next job of its id began (0: not known)
        // While Waiting: how its departure goes.
        bool listed = false;           // in the last listing
        bool ended = false;            // an event or the server said it ended
        bool notFound = false;         // gone from the list, and the server says it has no such job
        std::int64_t goneAtMs = 0;     // when it was found gone from the list without a word of its end
        std::int64_t recordDueMs = 0;  // Finished: its page record is awaited until then (0: not awaited)
        bool finalWord = false;        // its end was told with what it printed (final attributes, event, record)
        bool kept = false;             // in the last listing of the finished jobs the server keeps
        std::int64_t lastAt = 0;       // by the server's clock: the latest it has told of it
        std::int64_t settledMs = 0;    // when it was billed or found gone
    };

    // A new entry, Waiting.
    Entry& open(const CupsJob& job, std::int64_t notBefore, std::int64_t logFrom);
    // A job known by a finished listing before the spooler first looked: never shown.
    void dismiss(const CupsJob& job, std::int64_t nowMs);
    // The entry of the id that is Waiting, else the one Finished: one lost with a crash may await its
    // record while the job its id was handed to since is followed; null when none.
    Entry* live(int id);
    // The entry of the id that began last; null when there is none.
    Entry* latest(int id);
    // The entry of this job: of its id and creation time, or of its id, not yet told its creation
    // and begun after it (met through its events or its page record first).
    Entry* ofJob(int id, std::int64_t createdAt);
    // The entry whose page record this is: of its id and queue, begun before it was written and
    // holding no other record; the latest such; null when there is none: the record is of a job of its own.
    Entry* ownerOf(const CupsPageRecord& record);

    // Waiting: it ended; its record is awaited until recordDueMs where that is not 0.
    static void finish(Entry& entry, std::int64_t recordDueMs = 0);
    // Its record has come: what it printed, every copy, and the client where it names one.
    static void takeRecord(Entry& entry, const CupsPageRecord& record, std::int64_t nowSecs);
    // The server lost it without finishing it (a crash): Finished, as cancelled with what it printed.
    // Where another job of its id began at `nextBegan` (by the server's clock), its record is older.
    static void lose(Entry& entry, std::int64_t nextBegan = 0);
    // Billed: printed again; billed anew for what it prints from now on.
    static void reopen(Entry& entry);
    // Finished, its record no longer awaited: shown now, Billed from this poll on.
    static void bill(Entry& entry, std::int64_t nowMs);
    // The server told of it at `at` (by its clock; 0: it did not say when).
    static void heard(Entry& entry, std::int64_t at) { entry.lastAt = std::max(entry.lastAt, at); }

    // Whether any job still has to be shown finished, or may have left the list unfinished.
    bool settling() const;
    // Drops the Billed and Gone entries for which `forget` says so.
    void forget(const std::function<bool(const Entry&)>& forget);

    // In the order of their ids, and of their beginnings for one id.
    std::multimap<int, Entry>& entries() { return m_entries; }
    const std::multimap<int, Entry>& entries() const { return m_entries; }

private:
    std::multimap<int, Entry> m_entries;
};

}  // namespace platform
