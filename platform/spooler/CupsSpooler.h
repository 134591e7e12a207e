#pragma once

#include "platform/spooler/CupsJobs.h"
#include "platform/spooler/JobLedger.h"
#include "platform/spooler/Spooler.h"
#include "platform/win/Clock.h"

#include <QSet>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace platform {

// The spooler over a CUPS server. The server tells of every job's creation, progress and end
// through a pull subscription, read about once a second and at every poll while events come; the
// queues are listed (one request for all of them) only when an event says something changed, and
// every few seconds for safety. Where the server refuses subscriptions or their events, every poll
// lists the queues, and a subscription is asked for again now and then; one is held at most.
//
// Every job met is one entry of a JobLedger, which the events, listings, lookups and page records
// feed; a job is shown while it waits, shown once finished, and from then on is billed: the one
// answer to whether a late event, listing or record of it is news.
//
// A job that has left the list is listed one last time with what it really printed: its final
// attributes where the server keeps a history (from the finished jobs it lists where it refuses
// to show one job), else its record in the server's page log (its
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
// A job is known by its id and when it began on that run of the server (its creation time, else
// its first event or page record): a server restarted after a crash hands out ids again, and a
// finished job printed again is shown again with what it printed since. A job the server lost
// without finishing it is shown as cancelled with what it printed. Where the server keeps no
// history nothing is printed again, and its page log is read whenever events may have been lost.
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
    bool askPending() const override;
    QStringList takeNotes() override;

    // Whether the server's events are followed (false while polling for want of them).
    bool subscribed() const { return m_subscription != 0; }
    // Whether the server is known to forget a job once it has finished.
    bool forgetsFinishedJobs() const { return m_forgets; }

private:
    using Entry = JobLedger::Entry;

    void keepSubscription(std::int64_t now);
    void polling(std::int64_t now, const QString& note);
    bool pull(std::int64_t now);  // true when an event came
    void take(const CupsEvent& event);
    void notePrinter(const QString& name);
    bool list(std::int64_t now);
    // A followed job that is no longer listed: its end, as the server tells it.
    bool depart(Entry& entry, std::int64_t now);  // false when the server cannot be reached
    bool listFinished(std::int64_t now);
    void readPageLog(std::int64_t now);
    // What the server's configuration says of the finished jobs it keeps, where it can be read.
    void readConfiguration();
    // A job the server said had completed now is unknown to it: where its queue is still there, the
    // server keeps no history. A job deleted with its queue, or cancelled and purged, says nothing of it.
    void forgottenOnItsQueue(const CupsJob& job);
    // Ended with what the server last told; its page record is awaited where it can tell more.
    void finishAwaitingRecord(Entry& entry, std::int64_t now);
    // Events may have been lost: where the server forgets its jobs, their records tell, now and
    // for a while, as a record may be written after the job's end event.
    void eventsLost(std::int64_t now);
    // Its id was handed out again by a restarted server, to a job begun at `nextBegan`: the job
    // followed was lost with a crash.
    void loseToCrash(Entry& entry, std::int64_t now, std::int64_t nextBegan);
    // Where the page log has got to: a job first met now has its record after it.
    std::int64_t logPosition() const;
    // The client a record names, where the job's listing named none.
    void takeHost(Entry& entry, const CupsPageRecord& record);
    // What the server hides from this user, said once each.
    void noteHidden(const CupsJob& job);
    void forgetSettled(std::int64_t now);
    // The page records no job owned when read: each its own job now, unless one met since owns it.
    void billOrphans();
    void buildView(std::int64_t now);
    std::int64_t renewalMs(int subscription);

    std::unique_ptr<CupsRequests> m_requests;
    const Clock& m_clock;
    JobLedger m_ledger;
    QSet<int> m_justBilled;        // shown finished in the last view: missing from the next before their ids come again
    std::vector<JobInfo2> m_view;  // what this poll lists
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
    bool m_hostsHiddenNoted = false;
    bool m_askPending = false;         // askNow() waits for a poll that had the server's whole answer
    bool m_answerShown = false;        // that poll showed jobs finished: the next poll that lists counts them
    std::int64_t m_pageLogReadAt = 0;  // when the page log was last read
    bool m_pageLogDue = false;
    bool m_pageLogReadable = true;
    PageLogMark m_pageLog;                  // how far the page log has been read
    std::int64_t m_pageLogBase = 0;         // the bytes of the logs begun before this one: offsets only grow
    std::deque<CupsPageRecord> m_records;   // the newest records read
    std::vector<CupsPageRecord> m_orphans;  // read, of no job met: billed once events and a listing have caught up
    std::int64_t m_orphansReadAt = 0;
    std::int64_t m_pulledAt = 0;  // the last pull of events that the server answered
    std::int64_t m_listedAt = 0;  // the last listing
    std::int64_t m_nextFinishedListing = 0;
    std::int64_t m_nextPageLog = 0;
    std::int64_t m_nextPageLogSweep = 0;
    std::int64_t m_eventsLostUntil = 0;  // events were lost: the page log is swept until then
    bool m_changed = true;               // an event (or a lost contact) asks for a listing
    bool m_lostContact = false;
    bool m_listed = false;  // whether the last listing could be made
    std::int64_t m_nextPull = 0;
    std::int64_t m_nextListing = 0;
    std::int64_t m_nextSubscribe = 0;
    std::int64_t m_renewAt = 0;
};

}  // namespace platform
