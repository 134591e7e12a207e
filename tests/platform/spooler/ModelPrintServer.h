#pragma once

#include "platform/spooler/CupsJobs.h"
#include "platform/win/Clock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace testsupport {

// What a print server allows the user the program runs as, and how it is set up; fixed for a run.
struct ModelPolicy {
    bool keepsHistory = true;
    // Job hosts and the admin resources (page log, configuration) are hidden from the user.
    bool hidesHosts = false;
    bool configurationReadable = true;
    bool refusesJobLookups = false;  // Get-Job-Attributes
    bool refusesRenewals = false;
    bool refusesSubscriptions = false;
    int maxEvents = 100;  // the events a subscription keeps
    int leaseSeconds = 600;
};
std::ostream& operator<<(std::ostream& os, const ModelPolicy& policy);

// One job as the server really handled it: the truth the billing is checked against.
struct ModelJob {
    int serial = 0;  // unique over the whole run, across restarts of the server
    int id = 0;      // job-id on the server run that made it
    QString queue;
    QString client;
    QString name;
    int pages = 1;  // of one copy
    int copies = 1;
    int impressions = 0;  // every copy, as the server counted them
    int state = platform::IppJobState::Pending;
    std::int64_t createdAt = 0;
    std::int64_t processingAt = 0;
    std::int64_t completedAt = 0;
    bool lost = false;       // the server crashed before it ended, or before it wrote its page record
    bool forgotten = false;  // the server no longer knows it (no history, queue deleted, crash)
    bool recordDue = false;  // its page record is still to be written

    bool ended() const { return state >= platform::IppJobState::Canceled; }
};

// A print server that holds what it printed: which job, for which client, how many impressions.
// The program's requests are answered from it as a server would, with the policy's refusals;
// events and page records can come late, events beyond maxEvents are dropped, a crash loses
// every job and hands out ids from 1 again.
class ModelPrintServer {
public:
    ModelPrintServer(ModelPolicy policy, const platform::Clock& clock);

    // Requests to this server; they live no longer than it does.
    std::unique_ptr<platform::CupsRequests> requests();

    // What happens on the server. Jobs are named by their serial.
    int submit(const QString& client, const QString& queue, int pages, int copies, bool held);
    void release(int serial);
    // `impressions` more come out (the job begins printing where it has not yet).
    void print(int serial, int impressions, bool lateEvent);
    // The job ends: completed (every impression out), canceled or aborted (where it got to).
    void finish(int serial, int state, bool lateEvent, bool lateRecord);
    void addQueue(const QString& queue);
    // The queue and the jobs it kept are gone (it holds no unfinished job).
    void deleteQueue(const QString& queue);
    // Stopped and started again: its jobs are kept, its subscriptions are not.
    void restart();
    // Killed and started again: every job is lost and ids start from 1 again.
    void crash();
    void expireSubscription();
    // The late events and page records come (records in reverse order where asked).
    void deliverLate(bool reversed);
    bool lateDue() const { return !m_lateEvents.empty() || !m_lateRecords.empty(); }
    void setDown(bool down) { m_down = down; }

    const ModelPolicy& policy() const { return m_policy; }
    const std::vector<ModelJob>& jobs() const { return m_jobs; }

    // The requests, as the server answers them.
    std::optional<QStringList> printers();
    std::optional<std::vector<platform::CupsJob>> activeJobs();
    std::optional<std::vector<platform::CupsJob>> completedJobs();
    platform::CupsJobAnswer job(int id);
    platform::CupsSubscription subscribe(int leaseSeconds);
    platform::CupsRenewal renew(int id, int leaseSeconds);
    std::optional<int> lease(int id);
    platform::CupsNotifications notifications(int id, int fromSequence);
    void unsubscribe(int id);
    platform::CupsPageLogRead pageLog(const platform::PageLogMark& mark);
    std::optional<QByteArray> configuration();

private:
    ModelJob& get(int serial);
    std::int64_t now() const;
    platform::CupsJob asServerShows(const ModelJob& job) const;
    // The job's event, to the subscription now or after the next deliverLate().
    void event(const ModelJob& job, const char* kind, bool late);
    void append(platform::CupsEvent event);
    void writeRecord(ModelJob& job);
    // The subscription is gone where its lease ran out.
    bool subscriptionAlive();

    ModelPolicy m_policy;
    const platform::Clock& m_clock;
    QStringList m_queues;
    std::vector<ModelJob> m_jobs;
    int m_nextId = 1;
    bool m_down = false;
    int m_subscription = 0;
    int m_subscriptionsMade = 0;
    std::int64_t m_leaseEndsAt = 0;  // 0: without end
    int m_nextSequence = 1;
    std::deque<platform::CupsEvent> m_events;       // kept for the subscription, at most maxEvents
    std::vector<platform::CupsEvent> m_lateEvents;  // taken, not yet recorded for the subscription
    std::vector<int> m_lateRecords;                 // serials whose page record waits
    QByteArray m_pageLog;
};

}  // namespace testsupport
