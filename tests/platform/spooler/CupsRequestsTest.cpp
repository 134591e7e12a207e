// The print server's own answers: what a subscription's job events carry, also from a server
// that keeps no history of finished jobs.
#include "platform/spooler/CupsJobs.h"

#include "support/Eventually.h"
#include "support/PrivateCupsd.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <algorithm>

namespace {

using namespace platform;

// Requests to the server; libcups keeps the server it first read from the environment until told.
std::unique_ptr<CupsRequests> requestsTo(const testsupport::PrivateCupsd& cupsd)
{
    qputenv("CUPS_SERVER", QFile::encodeName(cupsd.socketPath()));
    cupsSetServer(nullptr);
    return makeIppRequests();
}

TEST(CupsRequestsTest, JobEventsCarryTheStateAndTheServersCountToTheEndWithoutHistory)
{
    testsupport::PrivateCupsd cupsd(
        {.logEveryRequest = false, .keepHistory = false, .refuseSubscriptions = false, .addresses = {}});
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    ASSERT_TRUE(cupsd.addQueue(QStringLiteral("Office"))) << cupsd.error().toStdString();
    const auto requests = requestsTo(cupsd);

    const CupsSubscription subscription = requests->subscribe(60);
    ASSERT_EQ(subscription.status, CupsSubscription::Made);
    const int id = cupsd.print(QStringLiteral("Office"), 3, 2);
    ASSERT_GT(id, 0) << cupsd.error().toStdString();

    std::vector<CupsEvent> events;
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            const CupsNotifications read = requests->notifications(subscription.id, 1);
            events = read.events;
            return read.status == CupsNotifications::Read && !events.empty() &&
                   events.back().state == IppJobState::Completed;
        },
        60000))
        << cupsd.log().toStdString();
    for (const CupsEvent& e : events) {
        EXPECT_TRUE(e.kind.startsWith(QStringLiteral("job-"))) << e.kind.toStdString();
        EXPECT_EQ(e.jobId, id);
        EXPECT_EQ(e.printerName, QStringLiteral("Office"));
        EXPECT_FALSE(e.name.isEmpty());
    }
    EXPECT_TRUE(std::is_sorted(events.begin(), events.end(),
                               [](const CupsEvent& a, const CupsEvent& b) { return a.sequence < b.sequence; }));
    // Every copy is in the count, as in the server's page log; the job itself is forgotten.
    EXPECT_EQ(events.back().impressionsCompleted, 6);
    EXPECT_EQ(cupsd.pagesLogged(id), 6);
    // The server's own record names the job's pages and client though it keeps no history.
    bool refused = true;
    const auto log = requests->pageLog(refused);
    EXPECT_FALSE(refused);
    ASSERT_TRUE(log.has_value());
    const std::vector<CupsPageRecord> records = pageRecordsOf(*log);
    ASSERT_EQ(records.size(), 1u) << log->toStdString();
    EXPECT_EQ(records[0].jobId, id);
    EXPECT_EQ(records[0].pages, 6);
    EXPECT_EQ(records[0].host, QStringLiteral("localhost"));
    EXPECT_TRUE(testsupport::eventually([&] { return requests->job(id).status == CupsJobAnswer::NotFound; }, 10000));

    // Past its end the subscription can be renewed; once cancelled it is gone.
    EXPECT_EQ(requests->renew(subscription.id, 60), CupsRenewal::Renewed);
    EXPECT_EQ(requests->lease(subscription.id), 60);
    requests->unsubscribe(subscription.id);
    EXPECT_EQ(requests->notifications(subscription.id, 1).status, CupsNotifications::Gone);
    EXPECT_EQ(requests->renew(subscription.id, 60), CupsRenewal::Gone);
}

TEST(CupsRequestsTest, APrinterAddedAfterTheSubscriptionIsToldByNameInItsOwnEvent)
{
    testsupport::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    const auto requests = requestsTo(cupsd);
    const CupsSubscription subscription = requests->subscribe(60);
    ASSERT_EQ(subscription.status, CupsSubscription::Made);
    ASSERT_TRUE(cupsd.addQueue(QStringLiteral("Annex"))) << cupsd.error().toStdString();

    std::vector<CupsEvent> events;
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            events = requests->notifications(subscription.id, 1).events;
            return !events.empty();
        },
        30000))
        << cupsd.log().toStdString();
    ASSERT_EQ(events.size(), 1u);  // its later changes are no event of ours
    EXPECT_EQ(events[0].kind, QStringLiteral("printer-added"));
    EXPECT_EQ(events[0].printerName, QStringLiteral("Annex"));
    EXPECT_EQ(events[0].jobId, 0);
    requests->unsubscribe(subscription.id);
}

TEST(CupsRequestsTest, AServerThatRefusesSubscriptionsSaysNo)
{
    testsupport::PrivateCupsd cupsd(
        {.logEveryRequest = false, .keepHistory = true, .refuseSubscriptions = true, .addresses = {}});
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    EXPECT_EQ(requestsTo(cupsd)->subscribe(60).status, CupsSubscription::Refused);
}

}  // namespace
