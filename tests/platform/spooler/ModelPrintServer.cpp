/*
 * Simulates a print server in memory, so that a billing program can be run against known truth.
 * Calls such as submit, print and finish change the job list, and from there news goes out by two
 * paths: events into the current subscription's queue, and text lines into the page log. The
 * request methods answer from that same state, filtered by the policy. Being down affects only the
 * requests: jobs go on, and their events and records still gather. Jobs are never removed from the
 * list, only marked forgotten or lost, so a test can still compare them with what was billed.
 */
#include "ModelPrintServer.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <stdexcept>

namespace testsupport {

using namespace platform;

namespace {

// Keeps no state of its own, so several of these share the one server's jobs, subscription and
// log.
class ModelRequests final : public CupsRequests {
public:
    explicit ModelRequests(ModelPrintServer& server) : m_server(server) {}
    std::optional<QStringList> printers() override { return m_server.printers(); }
    std::optional<std::vector<CupsJob>> activeJobs() override { return m_server.activeJobs(); }
    std::optional<std::vector<CupsJob>> completedJobs() override { return m_server.completedJobs(); }
    CupsJobAnswer job(int id) override { return m_server.job(id); }
    CupsSubscription subscribe(int leaseSeconds) override { return m_server.subscribe(leaseSeconds); }
    CupsRenewal renew(int id, int leaseSeconds) override { return m_server.renew(id, leaseSeconds); }
    std::optional<int> lease(int id) override { return m_server.lease(id); }
    CupsNotifications notifications(int id, int fromSequence) override
    {
        return m_server.notifications(id, fromSequence);
    }
    void unsubscribe(int id) override { m_server.unsubscribe(id); }
    CupsPageLogRead pageLog(const PageLogMark& mark) override { return m_server.pageLog(mark); }
    std::optional<QByteArray> configuration() override { return m_server.configuration(); }

private:
    ModelPrintServer& m_server;
};

}  // namespace

std::ostream& operator<<(std::ostream& os, const ModelPolicy& p)
{
    return os << "{history " << p.keepsHistory << ", hides hosts " << p.hidesHosts << ", configuration readable "
              << p.configurationReadable << ", refuses lookups " << p.refusesJobLookups << ", refuses renewals "
              << p.refusesRenewals << ", refuses subscriptions " << p.refusesSubscriptions << ", max events "
              << p.maxEvents << ", lease " << p.leaseSeconds << "s}";
}

// The clock is held by reference and must outlive the server. Queues A and B exist from the start,
// without a printer-added event.
ModelPrintServer::ModelPrintServer(ModelPolicy policy, const platform::Clock& clock)
    : m_policy(policy), m_clock(clock), m_queues{QStringLiteral("A"), QStringLiteral("B")}
{
}

std::unique_ptr<CupsRequests> ModelPrintServer::requests()
{
    return std::make_unique<ModelRequests>(*this);
}

// Whole seconds: things that happen within one second carry the same time.
std::int64_t ModelPrintServer::now() const
{
    return m_clock.now().toSecsSinceEpoch();
}

// The reference points into the job vector, so it holds only until the next submit, which may move
// the jobs. An unknown serial throws.
ModelJob& ModelPrintServer::get(int serial)
{
    for (ModelJob& j : m_jobs)
        if (j.serial == serial)
            return j;
    throw std::logic_error("no such job");
}

int ModelPrintServer::submit(const QString& client, const QString& queue, int pages, int copies, bool held)
{
    ModelJob j;
    // Unique because jobs are never erased: with three jobs held, the next gets 4, even after a
    // crash. The id beside it starts from 1 again then, so two jobs may share an id but not a
    // serial.
    j.serial = int(m_jobs.size()) + 1;
    j.id = m_nextId++;
    j.queue = queue;
    j.client = client;
    j.name = QStringLiteral("doc-%1.ps").arg(j.serial);
    j.pages = pages;
    j.copies = copies;
    j.state = held ? IppJobState::Held : IppJobState::Pending;
    j.createdAt = now();
    m_jobs.push_back(j);
    event(j, "job-created", false);
    return j.serial;
}

void ModelPrintServer::release(int serial)
{
    ModelJob& j = get(serial);
    j.state = IppJobState::Pending;
    event(j, "job-state-changed", false);
}

void ModelPrintServer::print(int serial, int impressions, bool lateEvent)
{
    ModelJob& j = get(serial);
    // Zero means not begun, so a second call keeps the time the job first started.
    if (j.processingAt == 0)
        j.processingAt = now();
    j.state = IppJobState::Processing;
    // Never beyond what the job holds: with 3 pages in 2 copies, 4 out and 5 more asked for, the
    // count stops at 6.
    j.impressions = std::min(j.impressions + impressions, j.pages * j.copies);
    event(j, "job-progress", lateEvent);
}

void ModelPrintServer::finish(int serial, int state, bool lateEvent, bool lateRecord)
{
    ModelJob& j = get(serial);
    if (state == IppJobState::Completed) {
        // A job completed without a print call still counts as begun, which the record below
        // depends on. One canceled while held keeps zero and gets no record.
        if (j.processingAt == 0)
            j.processingAt = now();
        j.impressions = j.pages * j.copies;
    }
    j.state = state;
    j.completedAt = now();
    // Without history the job leaves the answers at once, yet its event and page record still
    // come: they are made from the job itself, not from what requests show.
    j.forgotten = !m_policy.keepsHistory;
    // Comes after the changes above, since the event copies state and impressions as they are now.
    event(j, "job-completed", lateEvent);
    // The server writes a job's total once it has been sent to the printer.
    if (j.processingAt > 0) {
        // Stays set until writeRecord writes the line or a crash drops it.
        j.recordDue = true;
        if (lateRecord)
            m_lateRecords.push_back(serial);
        else
            writeRecord(j);
    }
}

void ModelPrintServer::addQueue(const QString& queue)
{
    m_queues << queue;
    CupsEvent e;
    e.kind = QStringLiteral("printer-added");
    e.printerName = queue;
    e.at = now();
    append(e);
}

void ModelPrintServer::deleteQueue(const QString& queue)
{
    m_queues.removeAll(queue);
    // Only the answers forget these jobs. Their lines in the page log stay, and a late record of
    // one can still be written, as it is found by serial.
    for (ModelJob& j : m_jobs)
        if (j.queue == queue)
            j.forgotten = true;
    CupsEvent e;
    e.kind = QStringLiteral("printer-deleted");
    e.printerName = queue;
    e.at = now();
    append(e);
}

void ModelPrintServer::restart()
{
    // Must come before the subscription is dropped: the records reach the page log, while the late
    // events end with the old subscription instead of turning up in the next one.
    deliverLate(false);
    m_subscription = 0;
    m_events.clear();
}

void ModelPrintServer::crash()
{
    // What was not yet recorded dies with it; the page log file stays.
    m_lateEvents.clear();
    for (int serial : m_lateRecords) {
        // Ended, but neither history, nor events, nor a record can tell of it now.
        ModelJob& j = get(serial);
        // An ended job is lost only here, while its record waits; one whose record was already
        // written is not, as the log still tells of it.
        j.recordDue = false;
        j.lost = true;
    }
    m_lateRecords.clear();
    for (ModelJob& j : m_jobs) {
        // Jobs forgotten earlier are left out, so a later crash does not mark them lost. This has
        // to be tested before the next line marks every job forgotten.
        if (!j.ended() && !j.lost && !j.forgotten)
            j.lost = true;
        j.forgotten = true;
    }
    m_nextId = 1;
    m_subscription = 0;
    m_events.clear();
}

void ModelPrintServer::expireSubscription()
{
    m_subscription = 0;
    m_events.clear();
}

void ModelPrintServer::deliverLate(bool reversed)
{
    // The list is emptied before it is walked, so nothing is delivered twice. Events keep their
    // order even when the records are reversed.
    std::vector<CupsEvent> events = std::exchange(m_lateEvents, {});
    for (CupsEvent& e : events)
        append(e);
    std::vector<int> records = std::exchange(m_lateRecords, {});
    if (reversed)
        std::reverse(records.begin(), records.end());
    for (int serial : records)
        writeRecord(get(serial));
}

void ModelPrintServer::event(const ModelJob& job, const char* kind, bool late)
{
    // A copy taken now: an event delivered late still tells the state, count and time of when it
    // happened.
    CupsEvent e;
    e.kind = QString::fromLatin1(kind);
    e.jobId = job.id;
    e.printerName = job.queue;
    e.name = job.name;
    e.state = job.state;
    e.impressionsCompleted = job.impressions;
    e.at = now();
    if (late) {
        m_lateEvents.push_back(e);
        return;
    }
    // Events are recorded in order: one held back comes before the next.
    for (CupsEvent& held : std::exchange(m_lateEvents, {}))
        append(held);
    append(e);
}

void ModelPrintServer::append(CupsEvent e)
{
    // With no subscription the event is gone for good; a later subscriber does not get it.
    if (!subscriptionAlive())
        return;
    // Numbered on recording, not on happening. With maxEvents 2, after events 1, 2 and 3 the queue
    // holds 2 and 3, so a reader asking from 1 can see the gap.
    e.sequence = m_nextSequence++;
    m_events.push_back(e);
    while (int(m_events.size()) > m_policy.maxEvents)
        m_events.pop_front();
}

void ModelPrintServer::writeRecord(ModelJob& j)
{
    j.recordDue = false;
    // The time of writing, not of the job's end, so a late record is dated later than completedAt.
    // UTC agrees with the fixed +0000 below, and the C locale gives English month names on any
    // machine.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(now(), Qt::UTC);
    const QString date = QLocale::c().toString(at, QStringLiteral("dd/MMM/yyyy:HH:mm:ss"));
    m_pageLog += QStringLiteral("%1 root %2 [%3 +0000] total %4 - %5 %6 - -\n")
                     .arg(j.queue)
                     .arg(j.id)
                     .arg(date)
                     .arg(j.impressions)
                     .arg(j.client, j.name)
                     .toUtf8();
}

bool ModelPrintServer::subscriptionAlive()
{
    // The end itself is already too late: a lease of 600 made at 1000 is alive at 1599 and gone at
    // 1600. Expiry is noticed only when this is called, so whatever relies on the subscription
    // asks here first.
    if (m_subscription != 0 && m_leaseEndsAt != 0 && now() >= m_leaseEndsAt) {
        m_subscription = 0;
        m_events.clear();
    }
    return m_subscription != 0;
}

CupsJob ModelPrintServer::asServerShows(const ModelJob& j) const
{
    CupsJob c;
    c.id = j.id;
    c.printerUri = QStringLiteral("ipp://localhost/printers/") + j.queue;
    c.host = m_policy.hidesHosts ? QString() : j.client;
    c.name = j.name;
    c.copies = j.copies;
    c.state = j.state;
    c.impressionsCompleted = j.impressions;
    c.createdAt = j.createdAt;
    c.processingAt = j.processingAt;
    c.completedAt = j.completedAt;
    return c;
}

std::optional<QStringList> ModelPrintServer::printers()
{
    // No value means no answer, which differs from an empty list.
    if (m_down)
        return std::nullopt;
    return m_queues;
}

std::optional<std::vector<CupsJob>> ModelPrintServer::activeJobs()
{
    if (m_down)
        return std::nullopt;
    std::vector<CupsJob> out;
    for (const ModelJob& j : m_jobs)
        if (!j.ended() && !j.forgotten)
            out.push_back(asServerShows(j));
    return out;
}

std::optional<std::vector<CupsJob>> ModelPrintServer::completedJobs()
{
    if (m_down)
        return std::nullopt;
    std::vector<CupsJob> out;
    for (const ModelJob& j : m_jobs)
        if (j.ended() && !j.forgotten)
            out.push_back(asServerShows(j));
    return out;
}

CupsJobAnswer ModelPrintServer::job(int id)
{
    if (m_down)
        return {CupsJobAnswer::Unreachable, {}};
    if (m_policy.refusesJobLookups)
        return {CupsJobAnswer::Refused, {}};
    // At most one remembered job has a given id, because a crash forgets every job before ids
    // start again.
    for (const ModelJob& j : m_jobs)
        if (j.id == id && !j.forgotten)
            return {CupsJobAnswer::Found, asServerShows(j)};
    return {CupsJobAnswer::NotFound, {}};
}

CupsSubscription ModelPrintServer::subscribe(int)
{
    if (m_down)
        return {CupsSubscription::Unreachable, 0};
    // A refusal leaves the subscription already held as it was.
    if (m_policy.refusesSubscriptions)
        return {CupsSubscription::Refused, 0};
    // One subscription is held at a time in this model; a new one replaces the last.
    m_subscription = ++m_subscriptionsMade;
    // The policy sets the lease, whatever length was asked for.
    m_leaseEndsAt = m_policy.leaseSeconds > 0 ? now() + m_policy.leaseSeconds : 0;
    m_events.clear();
    // Each subscription counts from 1, while subscription ids go on rising even over a crash, so
    // an old id does not match a new subscription.
    m_nextSequence = 1;
    return {CupsSubscription::Made, m_subscription};
}

CupsRenewal ModelPrintServer::renew(int id, int)
{
    if (m_down)
        return CupsRenewal::Unreachable;
    // Tested before the refusal, so an expired subscription is reported gone even where renewals
    // are refused. Id 0 matches when none is held, and the second test then catches it.
    if (id != m_subscription || !subscriptionAlive())
        return CupsRenewal::Gone;
    if (m_policy.refusesRenewals)
        return CupsRenewal::Unreachable;  // not allowed: the answer a refusal gets
    m_leaseEndsAt = m_policy.leaseSeconds > 0 ? now() + m_policy.leaseSeconds : 0;
    return CupsRenewal::Renewed;
}

std::optional<int> ModelPrintServer::lease(int)
{
    if (m_down)
        return std::nullopt;
    return m_policy.leaseSeconds;
}

CupsNotifications ModelPrintServer::notifications(int id, int fromSequence)
{
    if (m_down)
        return {CupsNotifications::Unreachable, {}};
    if (id != m_subscription || !subscriptionAlive())
        return {CupsNotifications::Gone, {}};
    CupsNotifications n{CupsNotifications::Read, {}};
    // Reading removes nothing: the same events come again until fromSequence moves past them.
    for (const CupsEvent& e : m_events)
        if (e.sequence >= fromSequence)
            n.events.push_back(e);
    return n;
}

void ModelPrintServer::unsubscribe(int id)
{
    // While down the request is lost, and the subscription lives on until its lease ends.
    if (!m_down && id == m_subscription)
        m_subscription = 0;
}

CupsPageLogRead ModelPrintServer::pageLog(const PageLogMark& mark)
{
    if (m_down)
        return {};
    if (m_policy.hidesHosts)
        return {CupsPageLogRead::Refused, {}};
    PageLogTaker taker(mark);
    // The whole log is fed from its first byte and the taker picks out what follows the mark. The
    // log only grows here, even over a crash.
    taker.feed(m_pageLog.constData(), std::size_t(m_pageLog.size()));
    return {CupsPageLogRead::Read, taker.finish()};
}

std::optional<QByteArray> ModelPrintServer::configuration()
{
    // Hidden hosts close the configuration too, even where the policy calls it readable.
    if (m_down || m_policy.hidesHosts || !m_policy.configurationReadable)
        return std::nullopt;
    return m_policy.keepsHistory ? QByteArray("PreserveJobHistory Yes\n") : QByteArray("PreserveJobHistory No\n");
}

}  // namespace testsupport
