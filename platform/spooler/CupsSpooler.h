#pragma once

#include "platform/spooler/CupsJobs.h"
#include "platform/spooler/Spooler.h"
#include "platform/win/Clock.h"

#include <QSet>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace platform {

// The spooler over a CUPS server. The server tells of every job's creation, progress and end
// through a pull subscription, read about once a second; the queues are listed (one request for
// all of them) only when an event says something changed, and every few seconds for safety.
// Where the server refuses subscriptions, every poll lists the queues.
//
// A job that has left the list is listed one last time with what it really printed: its final
// attributes where the server keeps a history, else the count of its last event (the server
// sets the printed count only in a job's last moments, and a server without history forgets the
// job at once). A job that came and went between two listings is known from its events.
//
// A printer added after printerNames() is told of by its event, or by a job of it that a listing
// or an event shows (all a server that refuses subscriptions can tell).
class CupsSpooler final : public Spooler {
public:
    static constexpr std::int64_t kPullMs = 1000;     // events asked for
    static constexpr std::int64_t kListingMs = 5000;  // the queues listed though no event said so
    static constexpr int kLeaseSeconds = 600;         // renewed at half its time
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
    QStringList takeNotes() override;

    // Whether the server's events are followed (false while polling for want of them).
    bool subscribed() const { return m_subscription != 0; }

private:
    struct Tracked {
        CupsJob job;
        bool listed = false;      // in the last listing
        bool ended = false;       // an event or the server said it has ended
        bool final = false;       // left the list with what it printed: shown once more, then dropped
        bool shown = false;       // a final job that a poll has listed
        std::int64_t goneAt = 0;  // when a server without history was found to have forgotten it
    };

    void keepSubscription(std::int64_t now);
    bool pull(std::int64_t now);  // true when an event came
    void take(const CupsEvent& event);
    void notePrinter(const QString& name);
    bool list(std::int64_t now);

    std::unique_ptr<CupsRequests> m_requests;
    const Clock& m_clock;
    std::map<int, Tracked> m_jobs;           // every job followed, by id
    std::map<int, std::int64_t> m_finished;  // jobs shown finished, with when
    std::vector<JobInfo2> m_view;            // what this poll lists
    QStringList m_notes;
    QSet<QString> m_knownPrinters;  // case-folded: the server's names ignore case
    QStringList m_addedPrinters;    // since printerNames(), not yet taken
    int m_subscription = 0;
    int m_nextSequence = 1;
    bool m_polling = false;  // the server refuses subscriptions
    bool m_changed = true;   // an event (or a lost contact) asks for a listing
    bool m_lostContact = false;
    bool m_listed = false;  // whether the last listing could be made
    std::int64_t m_nextPull = 0;
    std::int64_t m_nextListing = 0;
    std::int64_t m_nextSubscribe = 0;
    std::int64_t m_renewAt = 0;
};

}  // namespace platform
