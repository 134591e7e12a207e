#pragma once

#include "platform/spooler/CupsJobs.h"
#include "platform/spooler/Spooler.h"
#include "platform/win/Clock.h"

#include <QSet>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace platform {

// The spooler over a CUPS server. The server tells of every job's creation, progress and end
// through a pull subscription, read about once a second and at every poll while events come; the
// queues are listed (one request for all of them) only when an event says something changed, and
// every few seconds for safety. Where the server refuses subscriptions or their events, every poll
// lists the queues, and a subscription is asked for again now and then; one is held at most.
//
// A job that has left the list is listed one last time with what it really printed: its final
// attributes where the server keeps a history, else its record in the server's page log (its
// pages and client: a server without history forgets the job at once, often before anyone has
// seen its client; only a record written after the job was first seen, on its own queue, counts,
// and a client the server's answer named is kept), else the count of its last event. A job that
// came and went between two listings is known from its events; where events were lost (more than
// the server keeps, a lost subscription, none at all) the finished jobs the server keeps are
// listed, and those not yet shown are shown once. Those finished before the first such listing
// are not ours. That the server keeps no history is taken from its configuration where it may be
// read, else from a job it said had completed and then no longer knows on a queue still there; a
// job deleted with its queue, or cancelled and purged, says nothing of it.
//
// A job is known by its id and its creation time: a server restarted after a crash hands out ids
// again, and a finished job printed again is shown again with what it printed since. A job the
// server lost without finishing it is shown as cancelled with what it printed.
//
// A printer added after printerNames() is told of by its event, or by a job of it that a listing
// or an event shows (all a server that refuses subscriptions can tell).
class CupsSpooler final : public Spooler {
public:
    static constexpr std::int64_t kPullMs = 1000;          // events asked for
    static constexpr std::int64_t kListingMs = 5000;       // the queues listed though no event said so
    static constexpr int kLeaseSeconds = 600;              // asked for; renewed at half of what is granted
    static constexpr std::int64_t kResubscribeMs = 10000;  // a refused subscription is asked for again
    static constexpr std::int64_t kEndWaitMs =
        10000;  // a job a server without history forgot waits this long for its end event

    explicit CupsSpooler(std::unique_ptr<CupsRequests> requests = makeIppRequests(), const Clock& clock = systemClock());
    ~CupsSpooler() override;
    CupsSpooler(const CupsSpooler&) = delete;
    CupsSpooler& operator=(const CupsSpooler&) = delete;

    QStringList printerNames() override;
    QStringList takeAddedPrinters() override;
    void beginPoll() override;
    std::optional<std::vector<JobInfo2>> jobs(const QString& printer) override;
    void askNow() override;
    bool settling() const override;
    QStringList takeNotes() override;

    // Whether the server's events are followed (false while polling for want of them).
    bool subscribed() const { return m_subscription != 0; }
    // Whether the server is known to forget a job once it has finished.
    bool forgetsFinishedJobs() const { return m_forgets; }

private:
    struct Tracked {
        CupsJob job;
        CupsJob asListed;       // as the server last listed it: events name only an id, which a crash hands out again
        int printedBefore = 0;  // of the same job, shown before it was printed again
        bool listed = false;    // in the last listing
        bool ended = false;     // an event or the server said it has ended
        bool final = false;     // left the list with what it printed: shown once more, then dropped
        bool shown = false;     // a final job that a poll has listed
        bool awaitsRecord = false;  // forgotten by the server: its page log record is awaited
        bool notFound = false;      // gone from the list, and the server says it has no such job
        std::int64_t goneAt = 0;    // when it was found gone from the list without a word of its end
        // When it was first seen: its page record is written after. By the server's clock (its
        // creation, or its first event) where known, else where the page log had got to.
        std::int64_t notBefore = 0;
        std::int64_t logFrom = 0;
    };
    // A job shown finished (or finished before the first listing of finished jobs).
    struct Done {
        std::int64_t completedAt = 0;
        int printed = 0;
        std::int64_t at = 0;  // when
    };
    using JobKey = std::pair<int, std::int64_t>;  // id, creation time

    void keepSubscription(std::int64_t now);
    void polling(std::int64_t now, const QString& note);
    bool pull(std::int64_t now);  // true when an event came
    void take(const CupsEvent& event);
    void notePrinter(const QString& name);
    bool list(std::int64_t now);
    bool listFinished(std::int64_t now);
    void readPageLog(std::int64_t now);
    // What the server's configuration says of the finished jobs it keeps, where it can be read.
    void readConfiguration();
    // A job the server said had completed now is unknown to it: where its queue is still there, the
    // server keeps no history. A job deleted with its queue, or cancelled and purged, says nothing of it.
    void forgottenOnItsQueue(const CupsJob& job);
    // Shown finished already, as far as an id tells (a page record names no more).
    bool shownFinished(int id) const;
    // Takes what the server says of a tracked job; false when the id now names another job.
    bool adopt(Tracked& tracked, const CupsJob& job);
    // The server lost the job without finishing it.
    static void vanish(Tracked& tracked);
    // Lost, and its id names another job now: what the events told may be of that one.
    static void replaced(Tracked& tracked);
    // Forgotten by the server: its page record is looked for, for a while.
    void awaitRecord(Tracked& tracked, std::int64_t now);
    void firstSeen(Tracked& tracked, std::int64_t serverTime);
    // The job's own record among those read, the newest; null when none has come.
    const CupsPageRecord* recordOf(int id, const Tracked& tracked) const;
    // The client a record names, where the job's listing named none.
    void takeHost(int id, Tracked& tracked, const CupsPageRecord& record);
    std::int64_t renewalMs(int subscription);

    std::unique_ptr<CupsRequests> m_requests;
    const Clock& m_clock;
    std::map<int, Tracked> m_jobs;  // every job followed, by id
    // Jobs shown finished, with when: their late events, and their page records, are old news.
    std::map<int, std::int64_t> m_finished;
    std::map<JobKey, Done> m_done;           // jobs shown finished, as long as the server may list them
    std::map<int, std::int64_t> m_byRecord;  // shown from their page record alone, with when
    QSet<int> m_dropped;                     // shown finished in the last poll: not shown again in this one
    std::vector<JobInfo2> m_view;            // what this poll lists
    QStringList m_notes;
    QSet<QString> m_knownPrinters;  // case-folded: the server's names ignore case
    QStringList m_addedPrinters;    // since printerNames(), not yet taken
    int m_subscription = 0;
    int m_nextSequence = 1;
    bool m_polling = false;  // the server refuses subscriptions or their events
    bool m_refusalNoted = false;
    bool m_finishedDue = true;     // the finished jobs are to be listed (at start, after lost events)
    bool m_finishedTaken = false;  // the first listing of them has been made
    bool m_forgets = false;        // the server keeps no history of finished jobs
    bool m_historyStated = false;  // its configuration says whether it keeps them
    bool m_configurationDue = true;
    bool m_lookupRefusalNoted = false;
    std::int64_t m_pageLogReadAt = 0;  // when the page log was last read
    bool m_pageLogDue = false;
    bool m_pageLogReadable = true;
    PageLogMark m_pageLog;                 // how far the page log has been read
    std::int64_t m_pageLogBase = 0;        // the bytes of the logs begun before this one: offsets only grow
    std::deque<CupsPageRecord> m_records;  // the newest records read
    std::int64_t m_nextFinishedListing = 0;
    std::int64_t m_nextPageLog = 0;
    bool m_changed = true;  // an event (or a lost contact) asks for a listing
    bool m_lostContact = false;
    bool m_listed = false;  // whether the last listing could be made
    std::int64_t m_nextPull = 0;
    std::int64_t m_nextListing = 0;
    std::int64_t m_nextSubscribe = 0;
    std::int64_t m_renewAt = 0;
};

}  // namespace platform
