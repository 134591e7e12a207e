#include "platform/spooler/CupsSpooler.h"

#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace platform;

// The server as the test sets it; counts the requests made of it.
struct FakeServer {
    std::optional<QStringList> printers = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    std::vector<CupsJob> active;
    bool down = false;
    bool jobLookupDown = false;
    bool finishedDown = false;
    std::map<int, CupsJob> history;  // what Get-Job-Attributes knows
    bool refusesJobLookups = false;
    std::optional<QByteArray> configuration;  // cupsd.conf, where it can be read
    int activeRequests = 0;
    std::vector<int> jobRequests;
    // Subscriptions: refused, or the events of the one subscription (ids from 1).
    bool refusesSubscriptions = false;
    bool refusesNotifications = false;
    int unsubscribed = 0;
    int subscription = 0;
    int subscriptionsMade = 0;
    std::vector<CupsEvent> events;
    int pulls = 0;
    int renewals = 0;
    std::optional<int> lease;  // granted, as the server says
    QByteArray pageLog;
    bool pageLogDown = false;
    bool pageLogRefused = false;

    // `at`, by the server's clock, and `kind` where the test says.
    void event(int jobId, const char* printer, int state, int completed, std::int64_t at = 0, const char* kind = "")
    {
        CupsEvent e;
        e.sequence = int(events.size()) + 1;
        e.kind = QString::fromLatin1(kind);
        e.at = at;
        e.jobId = jobId;
        e.printerName = QString::fromLatin1(printer);
        e.state = state;
        e.impressionsCompleted = completed;
        events.push_back(e);
    }
    void printerAdded(const char* printer)
    {
        CupsEvent e;
        e.sequence = int(events.size()) + 1;
        e.kind = QStringLiteral("printer-added");
        e.printerName = QString::fromLatin1(printer);
        events.push_back(e);
    }
};

class FakeRequests final : public CupsRequests {
public:
    explicit FakeRequests(FakeServer& s) : m_s(s) {}
    std::optional<QStringList> printers() override { return m_s.down ? std::nullopt : m_s.printers; }
    std::optional<std::vector<CupsJob>> activeJobs() override
    {
        ++m_s.activeRequests;
        if (m_s.down)
            return std::nullopt;
        return m_s.active;
    }
    CupsJobAnswer job(int id) override
    {
        m_s.jobRequests.push_back(id);
        if (m_s.down || m_s.jobLookupDown)
            return {CupsJobAnswer::Unreachable, {}};
        if (m_s.refusesJobLookups)
            return {CupsJobAnswer::Refused, {}};
        const auto it = m_s.history.find(id);
        if (it == m_s.history.end())
            return {CupsJobAnswer::NotFound, {}};
        return {CupsJobAnswer::Found, it->second};
    }
    std::optional<QByteArray> configuration() override { return m_s.down ? std::nullopt : m_s.configuration; }
    CupsSubscription subscribe(int) override
    {
        if (m_s.down)
            return {CupsSubscription::Unreachable, 0};
        if (m_s.refusesSubscriptions)
            return {CupsSubscription::Refused, 0};
        m_s.subscription = ++m_s.subscriptionsMade;
        m_s.events.clear();
        return {CupsSubscription::Made, m_s.subscription};
    }
    std::optional<std::vector<CupsJob>> completedJobs() override
    {
        if (m_s.down || m_s.finishedDown)
            return std::nullopt;
        std::vector<CupsJob> done;
        for (const auto& [id, j] : m_s.history)
            if (j.state >= IppJobState::Canceled)
                done.push_back(j);
        return done;
    }
    CupsRenewal renew(int id, int) override
    {
        ++m_s.renewals;
        if (m_s.down)
            return CupsRenewal::Unreachable;
        return id == m_s.subscription ? CupsRenewal::Renewed : CupsRenewal::Gone;
    }
    std::optional<int> lease(int) override { return m_s.lease; }
    CupsPageLogRead pageLog(const PageLogMark& mark) override
    {
        if (m_s.down || m_s.pageLogDown)
            return {};
        if (m_s.pageLogRefused)
            return {CupsPageLogRead::Refused, {}};
        PageLogTaker taker(mark);
        taker.feed(m_s.pageLog.constData(), std::size_t(m_s.pageLog.size()));
        return {CupsPageLogRead::Read, taker.finish()};
    }
    CupsNotifications notifications(int id, int fromSequence) override
    {
        ++m_s.pulls;
        if (m_s.down)
            return {CupsNotifications::Unreachable, {}};
        if (id != m_s.subscription)
            return {CupsNotifications::Gone, {}};
        if (m_s.refusesNotifications)
            return {CupsNotifications::Refused, {}};
        CupsNotifications n{CupsNotifications::Read, {}};
        for (const CupsEvent& e : m_s.events)
            if (e.sequence >= fromSequence)
                n.events.push_back(e);
        return n;
    }
    void unsubscribe(int) override
    {
        ++m_s.unsubscribed;
        m_s.subscription = 0;
    }

private:
    FakeServer& m_s;
};

CupsJob job(int id, const char* printer, int state, int completed = 0)
{
    CupsJob j;
    j.id = id;
    j.printerUri = QStringLiteral("ipp://localhost/printers/") + QString::fromLatin1(printer);
    j.state = state;
    j.impressionsCompleted = completed;
    j.processingAt = state >= IppJobState::Processing ? 100 : 0;
    j.copies = 1;
    return j;
}

std::vector<std::uint32_t> ids(const std::optional<std::vector<JobInfo2>>& jobs)
{
    std::vector<std::uint32_t> out;
    for (const JobInfo2& j : jobs.value())
        out.push_back(j.JobId);
    return out;
}

class CupsSpoolerTest : public ::testing::Test {
protected:
    // A poll at the safety pace, which lists the queues whatever the events said.
    void listingPoll()
    {
        clock.advanceMs(5000);
        spooler.beginPoll();
    }

    FakeServer server;
    testsupport::FakeClock clock;
    CupsSpooler spooler{std::make_unique<FakeRequests>(server), clock};
};

TEST_F(CupsSpoolerTest, OneRequestPerPollServesEveryPrinter)
{
    EXPECT_EQ(spooler.printerNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    server.active = {job(1, "A", IppJobState::Pending), job(2, "B", IppJobState::Processing),
                     job(3, "A", IppJobState::Held), job(4, "Other", IppJobState::Pending)};
    spooler.beginPoll();
    EXPECT_EQ(ids(spooler.jobs(QStringLiteral("A"))), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(ids(spooler.jobs(QStringLiteral("b"))), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(ids(spooler.jobs(QStringLiteral("C"))), (std::vector<std::uint32_t>{}));  // known, empty
    EXPECT_EQ(server.activeRequests, 1);
    EXPECT_TRUE(server.jobRequests.empty());
}

TEST_F(CupsSpoolerTest, ALeavingJobIsListedOnceMoreWithItsFinalAttributes)
{
    server.active = {job(5, "A", IppJobState::Processing, 0), job(6, "A", IppJobState::Pending)};
    spooler.beginPoll();
    // Job 5 leaves the list with its count raised only at the end.
    server.active = {job(6, "A", IppJobState::Pending)};
    server.history[5] = job(5, "A", IppJobState::Completed, 6);
    listingPoll();
    const auto listed = spooler.jobs(QStringLiteral("A"));
    ASSERT_EQ(ids(listed), (std::vector<std::uint32_t>{5, 6}));
    EXPECT_EQ(listed->at(0).PagesPrinted, 6u);
    EXPECT_EQ(listed->at(0).Status, JobStatus::Printed | JobStatus::Complete);
    EXPECT_EQ(server.jobRequests, std::vector<int>{5});

    listingPoll();
    EXPECT_EQ(ids(spooler.jobs(QStringLiteral("A"))), (std::vector<std::uint32_t>{6}));
    EXPECT_EQ(server.jobRequests, std::vector<int>{5});
}

TEST_F(CupsSpoolerTest, AJobAServerWithoutHistoryForgotIsListedWithTheCountOfItsEndEvent)
{
    server.active = {job(5, "A", IppJobState::Processing, 2)};
    spooler.beginPoll();
    // Printed on to 6, ended and forgotten at once; the end event waits to be read.
    server.active.clear();
    server.event(5, "A", IppJobState::Processing, 4);
    server.event(5, "A", IppJobState::Completed, 6);
    clock.advanceMs(1000);
    spooler.beginPoll();
    const auto listed = spooler.jobs(QStringLiteral("A"));
    ASSERT_EQ(ids(listed), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(listed->front().PagesPrinted, 6u);
    EXPECT_EQ(listed->front().Status, JobStatus::Printed | JobStatus::Complete);
    // Its client is in the server's page record, written a moment later.
    clock.advanceMs(200);
    spooler.beginPoll();
    EXPECT_EQ(ids(spooler.jobs(QStringLiteral("A"))), (std::vector<std::uint32_t>{5}));
    server.pageLog = "A root 5 [18/Dec/2026:22:10:16 +0000] total 6 - PC-05 doc.ps - -\n";
    clock.advanceMs(200);
    spooler.beginPoll();
    ASSERT_EQ(ids(spooler.jobs(QStringLiteral("A"))), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(spooler.jobs(QStringLiteral("A"))->front().pMachineName, QStringLiteral("PC-05"));
    EXPECT_EQ(spooler.jobs(QStringLiteral("A"))->front().PagesPrinted, 6u);

    spooler.beginPoll();
    EXPECT_TRUE(spooler.jobs(QStringLiteral("A"))->empty());
}

TEST_F(CupsSpoolerTest, AFollowedJobsRecordWrittenBeforeThePageLogWasFirstReadIsFound)
{
    CupsJob listed = job(5, "A", IppJobState::Processing, 2);
    listed.createdAt = 1797631816 - 60;
    listed.name = QStringLiteral("doc.ps");
    server.active = {listed};
    // It ends as the first poll lists it: its record is there before the log's first read.
    server.pageLog = "A root 5 [18/Dec/2026:22:10:16 +0000] total 6 - PC-05 doc.ps - -\n";
    spooler.beginPoll();
    server.active.clear();
    server.event(5, "A", IppJobState::Completed, 6);
    clock.advanceMs(1000);
    spooler.beginPoll();
    const auto shown = spooler.jobs(QStringLiteral("A"));
    ASSERT_EQ(ids(shown), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(shown->front().pMachineName, QStringLiteral("PC-05"));
    EXPECT_EQ(shown->front().Status, JobStatus::Printed | JobStatus::Complete);
}

TEST_F(CupsSpoolerTest, ADepartureWaitsForItsEndEventThatComesAfterTheListing)
{
    server.active = {job(5, "A", IppJobState::Processing, 2)};
    spooler.beginPoll();
    server.active.clear();
    clock.advanceMs(5000);  // the safety listing finds it gone before its end event is there
    spooler.beginPoll();
    EXPECT_EQ(spooler.jobs(QStringLiteral("A"))->front().PagesPrinted, 2u);
    EXPECT_EQ(spooler.jobs(QStringLiteral("A"))->front().Status, JobStatus::Printing);
    server.event(5, "A", IppJobState::Completed, 3);
    clock.advanceMs(100);
    spooler.beginPoll();
    const auto listed = spooler.jobs(QStringLiteral("A"));
    ASSERT_EQ(ids(listed), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(listed->front().PagesPrinted, 3u);
    EXPECT_EQ(listed->front().Status, JobStatus::Printed | JobStatus::Complete);
}

TEST_F(CupsSpoolerTest, AJobThatCameAndWentBetweenTwoListingsIsListedOnceAndALateEventAddsNothing)
{
    spooler.beginPoll();
    server.event(9, "B", IppJobState::Pending, 0);
    server.event(9, "B", IppJobState::Completed, 4);
    CupsJob done = job(9, "B", IppJobState::Completed, 4);
    done.host = QStringLiteral("PC-09");
    server.history[9] = done;
    clock.advanceMs(1000);
    spooler.beginPoll();
    const auto listed = spooler.jobs(QStringLiteral("B"));
    ASSERT_EQ(ids(listed), (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(listed->front().pMachineName, QStringLiteral("PC-09"));
    EXPECT_EQ(listed->front().PagesPrinted, 4u);

    server.event(9, "B", IppJobState::Completed, 4);  // the same end told again
    for (int i = 0; i < 3; ++i) {
        clock.advanceMs(1000);
        spooler.beginPoll();
        EXPECT_TRUE(spooler.jobs(QStringLiteral("B"))->empty());
    }
}

TEST_F(CupsSpoolerTest, TheQueuesAreListedOnlyWhenAnEventSaysSoOrAtTheSafetyPace)
{
    spooler.beginPoll();
    EXPECT_TRUE(spooler.subscribed());
    const int first = server.activeRequests;
    const int pulls = server.pulls;
    for (int i = 0; i < 400; ++i) {  // 4 s of 10 ms polls
        clock.advanceMs(10);
        spooler.beginPoll();
    }
    EXPECT_EQ(server.activeRequests, first);
    EXPECT_EQ(server.pulls, pulls + 4);
    server.event(3, "A", IppJobState::Pending, 0);
    clock.advanceMs(1000);
    spooler.beginPoll();
    EXPECT_EQ(server.activeRequests, first + 1);
    clock.advanceMs(5000);
    spooler.beginPoll();
    EXPECT_EQ(server.activeRequests, first + 2);
    EXPECT_TRUE(spooler.takeNotes().isEmpty());
}

TEST_F(CupsSpoolerTest, AServerThatRefusesSubscriptionsIsListedAtEveryPollAndSaidOnce)
{
    server.refusesSubscriptions = true;
    for (int i = 0; i < 5; ++i) {
        clock.advanceMs(10);
        spooler.beginPoll();
    }
    EXPECT_FALSE(spooler.subscribed());
    EXPECT_EQ(server.activeRequests, 5);
    EXPECT_EQ(server.subscriptionsMade, 0);
    EXPECT_EQ(spooler.takeNotes().size(), 1);
    EXPECT_TRUE(spooler.takeNotes().isEmpty());
}

TEST_F(CupsSpoolerTest, APrinterAddedLaterIsToldOnceByItsEventOrByAJobOfItInAListing)
{
    spooler.printerNames();
    spooler.beginPoll();
    server.printerAdded("C");
    server.printerAdded("a");  // known, in another case
    clock.advanceMs(1000);
    spooler.beginPoll();
    EXPECT_EQ(spooler.takeAddedPrinters(), QStringList{QStringLiteral("C")});
    server.active = {job(1, "C", IppJobState::Pending), job(2, "D", IppJobState::Pending)};
    listingPoll();
    EXPECT_EQ(spooler.takeAddedPrinters(), QStringList{QStringLiteral("D")});
    EXPECT_EQ(ids(spooler.jobs(QStringLiteral("D"))), (std::vector<std::uint32_t>{2}));
    listingPoll();
    EXPECT_TRUE(spooler.takeAddedPrinters().isEmpty());
}

TEST_F(CupsSpoolerTest, APrinterAddedLaterIsToldByTheListingOfAServerThatRefusesSubscriptions)
{
    server.refusesSubscriptions = true;
    spooler.printerNames();
    server.active = {job(1, "A", IppJobState::Pending), job(2, "C", IppJobState::Processing)};
    spooler.beginPoll();
    EXPECT_EQ(spooler.takeAddedPrinters(), QStringList{QStringLiteral("C")});
    clock.advanceMs(10);
    spooler.beginPoll();
    EXPECT_TRUE(spooler.takeAddedPrinters().isEmpty());
}

TEST_F(CupsSpoolerTest, ASubscriptionLostWithARestartIsMadeAnewAndTheQueuesListedAgain)
{
    spooler.beginPoll();
    server.subscription = 0;  // the server came back without it
    server.events.clear();
    const int before = server.activeRequests;
    clock.advanceMs(1000);
    spooler.beginPoll();
    EXPECT_EQ(server.subscriptionsMade, 2);
    EXPECT_TRUE(spooler.subscribed());
    EXPECT_EQ(server.activeRequests, before + 1);
}

TEST_F(CupsSpoolerTest, TheLeaseIsRenewedAtHalfItsTimeAndASubscriptionThatCannotBeIsMadeAnew)
{
    spooler.beginPoll();
    clock.advanceMs(std::int64_t{CupsSpooler::kLeaseSeconds} * 500 - 10);
    spooler.beginPoll();
    EXPECT_EQ(server.renewals, 0);
    clock.advanceMs(10);
    spooler.beginPoll();
    EXPECT_EQ(server.renewals, 1);
    EXPECT_EQ(server.subscriptionsMade, 1);

    server.subscription = 0;
    clock.advanceMs(std::int64_t{CupsSpooler::kLeaseSeconds} * 500);
    spooler.beginPoll();
    EXPECT_EQ(server.renewals, 2);
    EXPECT_EQ(server.subscriptionsMade, 2);
    EXPECT_TRUE(spooler.subscribed());
}

TEST_F(CupsSpoolerTest, AFailedRequestFailsEveryListingAndDeparturesWaitForTheNextPoll)
{
    server.active = {job(5, "A", IppJobState::Processing)};
    spooler.beginPoll();
    server.down = true;
    listingPoll();
    EXPECT_FALSE(spooler.jobs(QStringLiteral("A")).has_value());
    EXPECT_FALSE(spooler.jobs(QStringLiteral("B")).has_value());
    EXPECT_TRUE(spooler.printerNames().isEmpty());

    // Back, but the job is gone and its attributes cannot be had yet.
    server.down = false;
    server.active.clear();
    server.jobLookupDown = true;
    listingPoll();
    EXPECT_FALSE(spooler.jobs(QStringLiteral("A")).has_value());

    server.jobLookupDown = false;
    server.history[5] = job(5, "A", IppJobState::Completed, 4);
    listingPoll();
    const auto listed = spooler.jobs(QStringLiteral("A"));
    ASSERT_EQ(ids(listed), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(listed->front().PagesPrinted, 4u);
    EXPECT_EQ(server.jobRequests, (std::vector<int>{5, 5}));
}

CupsJob finished(int id, std::int64_t createdAt, std::int64_t completedAt, int completed)
{
    CupsJob j = job(id, "A", IppJobState::Completed, completed);
    j.createdAt = createdAt;
    j.completedAt = completedAt;
    return j;
}

TEST_F(CupsSpoolerTest, LostEventsListTheFinishedJobsAndThoseNotYetShownAreShownOnce)
{
    server.history[1] = finished(1, 100, 101, 2);  // before start: not ours
    spooler.beginPoll();
    EXPECT_TRUE(spooler.jobs(QStringLiteral("A"))->empty());

    // Job 2 came and went while the server dropped its events (the first kept is number 5).
    server.history[2] = finished(2, 200, 201, 3);
    for (int i = 0; i < 5; ++i)
        server.event(3, "A", IppJobState::Processing, 0);
    server.events.erase(server.events.begin(), server.events.begin() + 4);
    server.active = {job(3, "A", IppJobState::Processing)};
    clock.advanceMs(1000);
    spooler.beginPoll();
    const auto listed = spooler.jobs(QStringLiteral("A"));
    ASSERT_EQ(ids(listed), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(listed->front().PagesPrinted, 3u);
    for (int i = 0; i < 3; ++i)
        listingPoll();
    EXPECT_EQ(ids(spooler.jobs(QStringLiteral("A"))), (std::vector<std::uint32_t>{3}));
}

TEST_F(CupsSpoolerTest, AnIdTheServerHandsOutAgainIsANewJobAndAJobItLostUnprintedShowsNoStatus)
{
    server.history[4] = finished(4, 100, 101, 2);
    server.active = {job(5, "A", IppJobState::Held)};
    server.active[0].createdAt = 300;
    spooler.beginPoll();
    clock.advanceMs(1000);
    spooler.beginPoll();
    // A crash: the server comes back with id 4 once more, and without held job 5.
    server.history.clear();
    server.active = {job(4, "A", IppJobState::Processing)};
    server.active[0].createdAt = 400;
    listingPoll();
    auto listed = spooler.jobs(QStringLiteral("A"));
    ASSERT_EQ(ids(listed), (std::vector<std::uint32_t>{4, 5}));
    EXPECT_EQ(listed->at(0).Status, JobStatus::Printing);
    // No end of job 5 comes: it is shown without status, so nothing is counted, then dropped.
    listingPoll();
    listingPoll();
    listed = spooler.jobs(QStringLiteral("A"));
    ASSERT_EQ(ids(listed), (std::vector<std::uint32_t>{4, 5}));
    EXPECT_EQ(listed->at(1).Status, 0u);
    listingPoll();
    EXPECT_EQ(ids(spooler.jobs(QStringLiteral("A"))), (std::vector<std::uint32_t>{4}));
}

TEST_F(CupsSpoolerTest, AHeldJobCancelledAndForgottenWhileNoEventsAreFollowedGoesWithoutStatus)
{
    server.refusesSubscriptions = true;
    server.configuration = QByteArray("PreserveJobHistory No\n");
    server.active = {job(1, "A", IppJobState::Held)};
    spooler.beginPoll();
    ASSERT_EQ(ids(spooler.jobs(QStringLiteral("A"))), (std::vector<std::uint32_t>{1}));
    // Cancelled unprinted: the server forgets it, and writes no page record.
    server.active.clear();
    std::optional<std::uint32_t> lastStatus;
    for (int i = 0; i < 2000 && spooler.settling(); ++i) {
        clock.advanceMs(10);
        spooler.beginPoll();
        for (const JobInfo2& j : spooler.jobs(QStringLiteral("A")).value_or(std::vector<JobInfo2>()))
            lastStatus = j.Status;
    }
    ASSERT_TRUE(lastStatus.has_value());
    EXPECT_EQ(*lastStatus, 0u);  // nothing to count
    EXPECT_TRUE(spooler.jobs(QStringLiteral("A"))->empty());
}

TEST_F(CupsSpoolerTest, TheLeaseIsRenewedAtHalfOfWhatTheServerGranted)
{
    server.lease = 10;
    spooler.beginPoll();
    clock.advanceMs(4990);
    spooler.beginPoll();
    EXPECT_EQ(server.renewals, 0);
    clock.advanceMs(10);
    spooler.beginPoll();
    EXPECT_EQ(server.renewals, 1);
    EXPECT_EQ(server.subscriptionsMade, 1);
}

TEST_F(CupsSpoolerTest, ASubscriptionWhoseEventsAreRefusedIsCancelledAndAnotherAskedForOnlyNowAndThen)
{
    server.refusesNotifications = true;
    for (int i = 0; i < 300; ++i) {  // 3 s of polls
        spooler.beginPoll();
        clock.advanceMs(10);
    }
    EXPECT_FALSE(spooler.subscribed());
    EXPECT_EQ(server.subscriptionsMade, 1);
    EXPECT_EQ(server.unsubscribed, 1);
    EXPECT_EQ(spooler.takeNotes().size(), 1);
    server.refusesNotifications = false;
    clock.advanceMs(CupsSpooler::kResubscribeMs);
    spooler.beginPoll();
    EXPECT_TRUE(spooler.subscribed());
    EXPECT_EQ(server.subscriptionsMade, 2);
}

TEST_F(CupsSpoolerTest, AJobItsEventsShowedIsShownThoughTheFirstListingOfFinishedJobsFailed)
{
    server.history[1] = finished(1, 100, 101, 2);  // before start: not ours
    server.finishedDown = true;
    spooler.beginPoll();  // the listing of finished jobs that would have been the first fails
    // Job 2 comes and goes before the next.
    server.history[2] = finished(2, 200, 201, 3);
    server.event(2, "A", IppJobState::Pending, 0);
    server.event(2, "A", IppJobState::Completed, 3);
    server.finishedDown = false;
    clock.advanceMs(1000);
    spooler.beginPoll();
    ASSERT_EQ(ids(spooler.jobs(QStringLiteral("A"))), (std::vector<std::uint32_t>{2}));
    listingPoll();
    EXPECT_TRUE(spooler.jobs(QStringLiteral("A"))->empty());
}

}  // namespace

namespace {

QByteArray pageRecord(int id, const char* printer, int pages, const char* host)
{
    return QByteArray(printer) + " root " + QByteArray::number(id) + " [18/Dec/2026:22:10:16 +0000] total " +
           QByteArray::number(pages) + " - " + host + " doc.ps - -\n";
}

// How the server's end of a job that leaves queue "B" looks.
struct Departure {
    const char* name;
    int endState;     // told by its end event
    bool queueStays;  // B is still there when the job is asked after
    std::optional<QByteArray> configuration;
    bool forgets;  // what the spooler has learnt of the server
};
void PrintTo(const Departure& d, std::ostream* os)
{
    *os << d.name;
}

class HistoryLearnt : public CupsSpoolerTest, public ::testing::WithParamInterface<Departure> {};

TEST_P(HistoryLearnt, OnlyACompletedJobUnknownOnAQueueStillThereOrTheConfigurationSaysTheServerForgets)
{
    const Departure& d = GetParam();
    server.configuration = d.configuration;
    spooler.printerNames();
    server.active = {job(4, "B", IppJobState::Pending)};
    spooler.beginPoll();
    server.active.clear();
    if (!d.queueStays)
        server.printers = QStringList{QStringLiteral("A")};
    server.event(4, "B", d.endState, d.endState == IppJobState::Completed ? 2 : 0);
    for (int i = 0; i < 3; ++i) {
        clock.advanceMs(1000);
        spooler.beginPoll();
    }
    EXPECT_EQ(spooler.forgetsFinishedJobs(), d.forgets);
}

const QByteArray kKeeps = "LogLevel warn\n# PreserveJobHistory No\nPreserveJobHistory Yes\n";
const QByteArray kForgets = "LogLevel warn\n  preservejobhistory   off\n";

INSTANTIATE_TEST_SUITE_P(
    CupsSpooler, HistoryLearnt,
    ::testing::Values(
        Departure{"CancelledWithItsQueue", IppJobState::Canceled, false, std::nullopt, false},
        Departure{"CancelledAndPurgedFromAQueueStillThere", IppJobState::Canceled, true, std::nullopt, false},
        Departure{"CompletedThenItsQueueDeleted", IppJobState::Completed, false, std::nullopt, false},
        Departure{"CompletedOnAQueueStillThere", IppJobState::Completed, true, std::nullopt, true},
        Departure{"CompletedOnAQueueStillThereWhereTheConfigurationKeepsHistory", IppJobState::Completed, true, kKeeps,
                  false},
        Departure{"CancelledWithItsQueueWhereTheConfigurationForgets", IppJobState::Canceled, false, kForgets, true}),
    [](const ::testing::TestParamInfo<Departure>& info) { return std::string(info.param.name); });

// How often each job appears afresh over some polls: a job shown finished twice appears twice.
class Appearances {
public:
    Appearances(CupsSpooler& spooler, testsupport::FakeClock& clock) : m_spooler(spooler), m_clock(clock) {}
    std::map<std::uint32_t, int> over(int polls, int stepMs)
    {
        std::map<std::uint32_t, int> appeared;
        for (int i = 0; i < polls; ++i) {
            m_clock.advanceMs(stepMs);
            m_spooler.beginPoll();
            std::set<std::uint32_t> now;
            for (const char* printer : {"A", "B"})
                for (const JobInfo2& j : m_spooler.jobs(QString::fromLatin1(printer)).value_or(std::vector<JobInfo2>()))
                    if (now.insert(j.JobId).second && !m_last.contains(j.JobId))
                        ++appeared[j.JobId];
            m_last = now;
        }
        return appeared;
    }

private:
    CupsSpooler& m_spooler;
    testsupport::FakeClock& m_clock;
    std::set<std::uint32_t> m_last;
};

// Jobs 1 to 3 finish on queue A, kept by the server, which lists them as finished all along; they
// are shown once each, and eleven minutes pass.
void finishThreeKeptJobs(FakeServer& server, Appearances& polls)
{
    for (int id = 1; id <= 3; ++id) {
        server.event(id, "A", IppJobState::Pending, 0);
        server.event(id, "A", IppJobState::Completed, 2);
        server.history[id] = finished(id, 100 + id, 200 + id, 2);
        server.pageLog += pageRecord(id, "A", 2, "PC-01");
    }
    EXPECT_EQ(polls.over(3, 1000), (std::map<std::uint32_t, int>{{1, 1}, {2, 1}, {3, 1}}));
    polls.over(660, 1000);
}

// On a server that says it keeps no history, job 1 ends while the page log cannot be read: it is
// shown as its end event says, and sixteen minutes pass with the log still down.
void showJobOneWhileThePageLogIsDown(CupsSpooler& spooler, FakeServer& server, Appearances& polls)
{
    server.configuration = QByteArray("PreserveJobHistory No\n");
    spooler.printerNames();
    polls.over(1, 10);
    ASSERT_TRUE(spooler.forgetsFinishedJobs());
    server.pageLogDown = true;
    server.event(1, "A", IppJobState::Pending, 0);
    server.event(1, "A", IppJobState::Completed, 2);
    EXPECT_EQ(polls.over(150, 100), (std::map<std::uint32_t, int>{{1, 1}}));
    polls.over(16 * 60, 1000);
}

TEST_F(CupsSpoolerTest, AQueueDeletedWithItsWaitingJobsElevenMinutesLaterShowsNoFinishedJobAgain)
{
    spooler.printerNames();
    spooler.beginPoll();
    Appearances polls(spooler, clock);
    finishThreeKeptJobs(server, polls);

    // Queue B, stopped, holds jobs 4 and 5; it is deleted with them.
    server.active = {job(4, "B", IppJobState::Pending), job(5, "B", IppJobState::Pending)};
    server.event(4, "B", IppJobState::Pending, 0);
    server.event(5, "B", IppJobState::Pending, 0);
    EXPECT_EQ(polls.over(1, 1000), (std::map<std::uint32_t, int>{{4, 1}, {5, 1}}));
    server.active.clear();
    server.printers = QStringList{QStringLiteral("A")};
    server.event(4, "B", IppJobState::Canceled, 0);
    server.event(5, "B", IppJobState::Canceled, 0);
    EXPECT_EQ(polls.over(150, 100), (std::map<std::uint32_t, int>{}));  // 4 and 5 shown already
    EXPECT_FALSE(spooler.forgetsFinishedJobs());
}

TEST_F(CupsSpoolerTest, AServerFoundToForgetLaterBillsFromThePageLogOnlyJobsNotShownYet)
{
    spooler.printerNames();
    spooler.beginPoll();
    Appearances polls(spooler, clock);
    finishThreeKeptJobs(server, polls);
    // From now on it forgets: job 7 came and went with its events lost, job 8 is forgotten at its end.
    server.pageLog += pageRecord(7, "A", 5, "PC-07");
    server.event(8, "A", IppJobState::Pending, 0);
    server.event(8, "A", IppJobState::Completed, 1);
    server.pageLog += pageRecord(8, "A", 1, "PC-08");
    EXPECT_EQ(polls.over(150, 100), (std::map<std::uint32_t, int>{{7, 1}, {8, 1}}));
    EXPECT_TRUE(spooler.forgetsFinishedJobs());
}

TEST_F(CupsSpoolerTest, AJobShownWhileThePageLogCouldNotBeReadIsNotShownAgainFromItsRecordLongAfter)
{
    Appearances polls(spooler, clock);
    showJobOneWhileThePageLogIsDown(spooler, server, polls);
    if (HasFatalFailure())
        return;
    // The log is back, with job 1's record; job 2's end has it read.
    server.pageLogDown = false;
    server.pageLog = pageRecord(1, "A", 2, "PC-01");
    server.event(2, "A", IppJobState::Pending, 0);
    server.event(2, "A", IppJobState::Completed, 3);
    server.pageLog += pageRecord(2, "A", 3, "PC-02");
    EXPECT_EQ(polls.over(150, 100), (std::map<std::uint32_t, int>{{2, 1}}));
}

TEST_F(CupsSpoolerTest, AJobShownBeforeALongBacklogOfThePageLogIsNotShownAgainFromItsRecordBehindIt)
{
    Appearances polls(spooler, clock);
    showJobOneWhileThePageLogIsDown(spooler, server, polls);
    if (HasFatalFailure())
        return;
    // Back with more lines than one poll reads before job 1's record; the finished jobs are listed
    // again (events lost), and job 2's end has the log read.
    server.pageLogDown = false;
    const QByteArray other = "A root 3 [18/Dec/2026:22:10:15 +0000] 1 1 - PC-03 doc.ps - -\n";
    server.pageLog = other.repeated(qsizetype(5 * PageLogTaker::kMaxPiece) / other.size());
    server.pageLog += pageRecord(1, "A", 2, "PC-01");
    server.event(2, "A", IppJobState::Pending, 0);
    server.event(2, "A", IppJobState::Completed, 3);
    server.pageLog += pageRecord(2, "A", 3, "PC-02");
    server.events.erase(server.events.begin() + 2);  // a lost event: the finished jobs are listed
    EXPECT_EQ(polls.over(150, 100), (std::map<std::uint32_t, int>{{2, 1}}));
}

TEST_F(CupsSpoolerTest, AJobWhoseLookupIsRefusedIsShownAsItsEndEventSaysAndTellsNothingOfHistory)
{
    server.active = {job(5, "A", IppJobState::Processing, 2)};
    server.active[0].host = QStringLiteral("PC-05");
    spooler.beginPoll();
    server.active.clear();
    server.refusesJobLookups = true;
    server.event(5, "A", IppJobState::Completed, 4);
    clock.advanceMs(1000);
    spooler.beginPoll();
    const auto listed = spooler.jobs(QStringLiteral("A"));
    ASSERT_EQ(ids(listed), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(listed->front().PagesPrinted, 4u);
    EXPECT_EQ(listed->front().Status, JobStatus::Printed | JobStatus::Complete);
    EXPECT_FALSE(spooler.forgetsFinishedJobs());
    EXPECT_EQ(spooler.takeNotes().size(), 1);
    clock.advanceMs(100);
    spooler.beginPoll();
    EXPECT_TRUE(spooler.jobs(QStringLiteral("A"))->empty());
}

TEST_F(CupsSpoolerTest, AJobShownFromItsPageRecordAloneIsNotShownAgainWhenTheFinishedJobsListItLater)
{
    server.configuration = QByteArray("PreserveJobHistory No\n");
    spooler.printerNames();
    Appearances polls(spooler, clock);
    polls.over(1, 10);
    // Job 7 came and went with its events lost; job 8's end has the page log read.
    server.pageLog = pageRecord(7, "A", 5, "PC-07");
    server.event(8, "A", IppJobState::Pending, 0);
    server.event(8, "A", IppJobState::Completed, 1);
    server.pageLog += pageRecord(8, "A", 1, "PC-08");
    EXPECT_EQ(polls.over(20, 100), (std::map<std::uint32_t, int>{{7, 1}, {8, 1}}));
    // A server that keeps some jobs for a moment after all lists job 7 once events are lost again.
    server.history[7] = finished(7, 700, 701, 5);
    for (int i = 0; i < 3; ++i)
        server.event(9, "A", IppJobState::Pending, 0);
    server.events.erase(server.events.end() - 3, server.events.end() - 1);
    server.active = {job(9, "A", IppJobState::Pending)};
    EXPECT_EQ(polls.over(20, 100), (std::map<std::uint32_t, int>{{9, 1}}));
}

// A job of a server without history, listed, then ended and forgotten: what its page record gives it.
TEST(CupsSpoolerPageLogTest, AForgottenJobTakesOnlyItsOwnRecordAndNeverAClientTheServerNamed)
{
    constexpr std::int64_t kCreated = 1797631816 - 60;  // a minute before 18 Dec 2026 22:10:16 UTC
    const QByteArray old = "A root 5 [18/Dec/2026:21:00:00 +0000] total 9 - PC-Old doc.ps - -\n";
    const QByteArray own = "A root 5 [18/Dec/2026:22:10:16 +0000] total 6 - PC-05 doc.ps - -\n";
    const struct {
        const char* name;
        QByteArray atStart;     // before PrintSentry's first read
        QByteArray beforeSeen;  // written before the job was first seen, not yet read
        QByteArray afterEnd;    // written as the job ended
        const char* listedHost;
        const char* jobName;
        const char* host;  // as shown
        std::uint32_t pages;
        bool noted;
    } cases[] = {
        {"an old record of its id, read at start", old, "", "", "", "doc.ps", "", 6, false},
        {"an old record of its id, written before it was seen", "", old, "", "", "doc.ps", "", 6, false},
        {"its own record", old, "", own, "", "doc.ps", "PC-05", 6, false},
        {"its own record beside an older one", "", old, own, "", "doc.ps", "PC-05", 6, false},
        {"its own record naming another client than the server's answer", "", "", own, "PC-Real", "doc.ps", "PC-Real",
         6, false},
        {"its own record on another printer", "", "", "B root 5 [18/Dec/2026:22:10:16 +0000] total 8 - PC-B x - -\n",
         "", "x", "", 6, false},
        {"its own record with blanks in its billing text", "", "",
         "A root 5 [18/Dec/2026:22:10:16 +0000] total 6 acct PC-Other PC-05 doc.ps - -\n", "", "doc.ps", "", 6, true},
        {"its own record with blanks in its billing text, listed with its client", "", "",
         "A root 5 [18/Dec/2026:22:10:16 +0000] total 6 acct PC-Other PC-05 doc.ps - -\n", "PC-Real", "doc.ps",
         "PC-Real", 6, false},
        {"its own record with blanks in the user and the job name", "", "",
         "A a b 5 [18/Dec/2026:22:10:16 +0000] total 7 - PC-05 my doc.ps - -\n", "", "my doc.ps", "PC-05", 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server;
        testsupport::FakeClock clock;
        CupsSpooler spooler(std::make_unique<FakeRequests>(server), clock);
        server.pageLog = c.atStart;
        spooler.beginPoll();
        server.pageLog += c.beforeSeen;
        CupsJob listed = job(5, "A", IppJobState::Processing, 2);
        listed.host = QString::fromLatin1(c.listedHost);
        listed.name = QString::fromLatin1(c.jobName);
        listed.createdAt = kCreated;
        server.active = {listed};
        server.event(5, "A", IppJobState::Processing, 2);
        clock.advanceMs(1000);
        spooler.beginPoll();
        ASSERT_EQ(ids(spooler.jobs(QStringLiteral("A"))), std::vector<std::uint32_t>{5});

        server.active.clear();
        server.event(5, "A", IppJobState::Completed, 6);
        server.pageLog += c.afterEnd;
        std::optional<JobInfo2> shown;
        for (int i = 0; i < 60 && !shown; ++i) {
            clock.advanceMs(200);
            spooler.beginPoll();
            const std::vector<JobInfo2> listedNow = spooler.jobs(QStringLiteral("A")).value_or(std::vector<JobInfo2>());
            for (const JobInfo2& j : listedNow)
                if (j.Status & JobStatus::Complete)
                    shown = j;
        }
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->pMachineName, QString::fromLatin1(c.host));
        EXPECT_EQ(shown->PagesPrinted, c.pages);
        const QStringList notes = spooler.takeNotes();
        EXPECT_EQ(notes.filter(QStringLiteral("job 5 on A")).size(), c.noted ? 1 : 0) << notes.join(u'\n').toStdString();
    }
}

// What the program bills of each job: its last record when it leaves the lists, a job shown
// without status billing nothing; per client, over the polls.
class Bills {
public:
    Bills(CupsSpooler& spooler, testsupport::FakeClock& clock) : m_spooler(spooler), m_clock(clock) {}
    void over(int polls, int stepMs)
    {
        for (int i = 0; i < polls; ++i) {
            m_clock.advanceMs(stepMs);
            m_spooler.beginPoll();
            const auto listed = m_spooler.jobs(QStringLiteral("A"));
            if (!listed)
                continue;
            std::map<std::uint32_t, JobInfo2> now;
            for (const JobInfo2& j : *listed)
                now[j.JobId] = j;
            for (const auto& [id, last] : m_last)
                if (!now.contains(id) && last.Status != 0)
                    pages[last.pMachineName] += int(last.PagesPrinted);
            m_last = now;
        }
    }
    std::map<QString, int> pages;

private:
    CupsSpooler& m_spooler;
    testsupport::FakeClock& m_clock;
    std::map<std::uint32_t, JobInfo2> m_last;
};

// The page record of a job, written at `at` (seconds since 1970).
QByteArray pageRecordAt(int id, int pages, const char* host, std::int64_t at)
{
    const QString date = QDateTime::fromSecsSinceEpoch(at, Qt::UTC).toString(QStringLiteral("dd/MMM/yyyy:hh:mm:ss"));
    return "A root " + QByteArray::number(id) + " [" + date.toLatin1() + " +0000] total " + QByteArray::number(pages) +
           " - " + host + " doc.ps - -\n";
}

constexpr std::int64_t kAt = 1797631816;  // 18 Dec 2026, by the server's clock

// A server that says it keeps no history, met by a spooler that has polled it once.
struct WithoutHistory {
    WithoutHistory()
    {
        server.configuration = QByteArray("PreserveJobHistory No\n");
        spooler.printerNames();
        bills.over(1, 10);
    }
    FakeServer server;
    testsupport::FakeClock clock;
    CupsSpooler spooler{std::make_unique<FakeRequests>(server), clock};
    Bills bills{spooler, clock};
};

// A server without history crashes and hands out job ids 1 and 2 again, its subscriptions kept
// (the events tell of the new jobs) or lost with the crash (their page records do); a third job is
// held and cancelled unprinted on each side of the crash.
TEST(CupsSpoolerCrashTest, AfterACrashOfAServerWithoutHistoryEveryJobOfAReusedIdIsBilledToItsClient)
{
    for (const bool subscriptionLost : {false, true}) {
        SCOPED_TRACE(subscriptionLost ? "subscription lost" : "subscription kept");
        WithoutHistory rig;
        auto& [server, clock, spooler, bills] = rig;
        ASSERT_TRUE(spooler.forgetsFinishedJobs());
        for (const std::int64_t run : {std::int64_t{0}, std::int64_t{100}}) {
            if (run > 0 && subscriptionLost)
                server.subscription = 0;  // the events that follow are gone with it
            for (int id = 1; id <= 2; ++id) {
                server.event(id, "A", IppJobState::Pending, 0, kAt + run, "job-created");
                server.event(id, "A", IppJobState::Processing, 1, kAt + run + 1);
                server.event(id, "A", IppJobState::Completed, 0, kAt + run + 2, "job-completed");
                const char* host = run == 0 ? (id == 1 ? "PC-1" : "PC-2") : (id == 1 ? "PC-3" : "PC-4");
                server.pageLog += pageRecordAt(id, 2 + id, host, kAt + run + 2);
            }
            server.event(3, "A", IppJobState::Held, 0, kAt + run + 3, "job-created");
            server.event(3, "A", IppJobState::Canceled, 0, kAt + run + 4, "job-completed");
            bills.over(150, 100);
        }
        const std::map<QString, int> sent{{QStringLiteral("PC-1"), 3},
                                          {QStringLiteral("PC-2"), 4},
                                          {QStringLiteral("PC-3"), 3},
                                          {QStringLiteral("PC-4"), 4}};
        EXPECT_EQ(bills.pages, sent);
        // A late event of one of them, met again, is old news.
        server.event(2, "A", IppJobState::Completed, 0, kAt + 102, "job-completed");
        bills.over(150, 100);
        EXPECT_EQ(bills.pages, sent);
    }
}

// A listed job ends and the server crashes before its end is seen; the restarted server hands its
// id to another client's job, which a listing shows. The first is billed from the record it left.
TEST(CupsSpoolerCrashTest, AJobThatEndedJustBeforeACrashIsBilledFromItsRecordThoughItsIdNamesAnotherJob)
{
    WithoutHistory rig;
    auto& [server, clock, spooler, bills] = rig;
    CupsJob first = job(1, "A", IppJobState::Processing);
    first.host = QStringLiteral("PC-1");
    first.createdAt = kAt;
    server.active = {first};
    spooler.askNow();
    bills.over(1, 10);
    server.pageLog += pageRecordAt(1, 3, "PC-1", kAt + 2);
    CupsJob next = job(1, "A", IppJobState::Pending);
    next.host = QStringLiteral("PC-2");
    next.createdAt = kAt + 10;
    server.active = {next};
    spooler.askNow();
    bills.over(200, 100);
    EXPECT_EQ(bills.pages, (std::map<QString, int>{{QStringLiteral("PC-1"), 3}}));
    // The next job's own record is its alone.
    server.active.clear();
    server.event(1, "A", IppJobState::Completed, 4, kAt + 20, "job-completed");
    server.pageLog += pageRecordAt(1, 4, "PC-2", kAt + 20);
    bills.over(200, 100);
    EXPECT_EQ(bills.pages, (std::map<QString, int>{{QStringLiteral("PC-1"), 3}, {QStringLiteral("PC-2"), 4}}));
}

// A server that refuses to show a job that has left its queue, but lists its finished jobs.
TEST_F(CupsSpoolerTest, WhereLookupsAreRefusedEachJobIsBilledOnceToItsClientFromTheFinishedJobs)
{
    server.refusesJobLookups = true;
    Bills bills(spooler, clock);
    bills.over(1, 10);
    std::map<QString, int> sent;
    for (int id = 1; id <= 6; ++id) {
        CupsJob j = job(id, "A", IppJobState::Processing, 0);
        j.host = QStringLiteral("PC-%1").arg(id);
        j.createdAt = kAt + id;
        // Every other job comes and goes between two listings: its events are all the spooler sees.
        if (id % 2 == 0) {
            server.active = {j};
            server.event(id, "A", IppJobState::Processing, 0, kAt + id);
            bills.over(1, 200);
        }
        server.active.clear();
        server.event(id, "A", IppJobState::Completed, id, kAt + id + 1);
        CupsJob done = j;
        done.state = IppJobState::Completed;
        done.impressionsCompleted = id;
        done.completedAt = kAt + id + 1;
        server.history[id] = done;
        sent[j.host] += id;
        bills.over(1, 200);
    }
    bills.over(30, 200);
    EXPECT_EQ(bills.pages, sent);
    // The finished jobs listed again and again (askNow, lost events) bill nothing more.
    for (int i = 0; i < 5; ++i) {
        spooler.askNow();
        bills.over(3, 100);
    }
    server.event(1, "A", IppJobState::Completed, 1);
    server.events.erase(server.events.end() - 2);  // a lost event: the finished jobs are listed
    bills.over(30, 200);
    EXPECT_EQ(bills.pages, sent);
    EXPECT_EQ(spooler.takeNotes().filter(QStringLiteral("refuses")).size(), 1);
}

// An ordinary user: the server hides its jobs' clients and its page log, and keeps no history.
TEST_F(CupsSpoolerTest, WhatTheServerHidesIsSaidOnceAtStartAndAJobLostWithoutItsCountIsRecorded)
{
    server.configuration = QByteArray("PreserveJobHistory No\n");
    server.pageLogRefused = true;
    server.history[1] = finished(1, 100, 101, 2);  // before start: its client hidden
    spooler.printerNames();
    Bills bills(spooler, clock);
    bills.over(1, 10);
    QStringList notes = spooler.takeNotes();
    EXPECT_EQ(notes.filter(QStringLiteral("page log")).size(), 1) << notes.join(u'\n').toStdString();
    EXPECT_EQ(notes.filter(QStringLiteral("clients")).size(), 1) << notes.join(u'\n').toStdString();
    // Job 2 is listed printing, then forgotten before any word of its end.
    server.history.clear();
    server.active = {job(2, "A", IppJobState::Processing, 1)};
    server.event(2, "A", IppJobState::Processing, 1);
    bills.over(1, 1000);
    server.active.clear();
    bills.over(200, 100);
    EXPECT_EQ(bills.pages, (std::map<QString, int>{{QString(), 1}}));
    notes = spooler.takeNotes();
    EXPECT_EQ(notes.size(), 1) << notes.join(u'\n').toStdString();
    EXPECT_EQ(notes.filter(QStringLiteral("job 2 on A")).size(), 1) << notes.join(u'\n').toStdString();
}

}  // namespace
