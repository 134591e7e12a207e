// PrintSentry against a real print server under strain: bursts, no history, refused or short-lived
// subscriptions, a crash that hands out job ids again, a reprint. Every client's total must be
// what the server's own page_log holds for it, no more and no less.
#include "ProcessFixture.h"
#include "StartedUp.h"

#include "platform/ini/IniFile.h"
#include "support/Eventually.h"
#include "support/PrivateCupsd.h"

#include <QThread>

#include <csignal>
#include <functional>
#include <map>
#include <vector>

namespace {

using testsupport::PrivateCupsd;

const QString kToken = QStringLiteral(PRINTSENTRY_TOKEN);
const QString kQueue = QStringLiteral("Office");
constexpr int kCountedMs = 120000;  // a loaded machine prints slowly

class Cases;

struct Case {
    const char* name;
    void (*server)(PrivateCupsd::Options&);  // how the server differs from one that keeps history
    bool waitForEvents;                      // PrintSentry reads the server's events before the jobs come
    std::function<void(Cases&, PrivateCupsd&)> jobs;
};

class Cases : public testsupport::ProcessFixture, public ::testing::WithParamInterface<Case> {
public:
    // One job of `pages` pages from a client of its own name.
    int send(PrivateCupsd& cupsd, const QString& client, int pages, int copies = 1, bool hold = false,
             const QString& queue = kQueue)
    {
        const int id = cupsd.submit({.queue = queue,
                                     .pages = pages,
                                     .copies = copies,
                                     .declaredPages = 0,
                                     .clientName = client,
                                     .address = {},
                                     .hold = hold});
        EXPECT_GT(id, 0) << cupsd.error().toStdString();
        return id;
    }
    // `count` jobs from `clients` clients PC-1.., of 1 to 3 pages, as fast as they can be sent.
    void burst(PrivateCupsd& cupsd, int count, int clients)
    {
        for (int i = 0; i < count; ++i)
            send(cupsd, QStringLiteral("PC-%1").arg(1 + i % clients), 1 + i % 3);
    }

    // Jobs sent while PrintSentry is stopped (as a busy machine stalls it): they come and go
    // between two of its polls.
    void whileStalled(PrivateCupsd& cupsd, const std::function<void()>& jobs)
    {
        ::kill(static_cast<pid_t>(sentry->processId()), SIGSTOP);
        jobs();
        EXPECT_TRUE(testsupport::eventually([&] { return noJobLeft(cupsd); }, kCountedMs));
        ::kill(static_cast<pid_t>(sentry->processId()), SIGCONT);
    }
    static bool noJobLeft(PrivateCupsd& cupsd)
    {
        QProcess lpstat;
        lpstat.setProcessEnvironment(cupsd.environment());
        lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o")});
        lpstat.waitForFinished(20000);
        return lpstat.exitCode() == 0 && lpstat.readAllStandardOutput().trimmed().isEmpty();
    }

    // The counts file's totals.
    std::map<QString, int> totals() const
    {
        std::map<QString, int> out;
        QFile f(countsFile());
        if (!f.open(QIODevice::ReadOnly))
            return out;
        bool inSection = false;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.startsWith('['))
                inSection = line == "[pjc]";
            else if (inSection && line.contains('='))
                out[QString::fromLatin1(line.left(line.indexOf('=')))] = line.mid(line.indexOf('=') + 1).toInt();
        }
        return out;
    }
    static std::string text(const std::map<QString, int>& m)
    {
        std::string s;
        for (const auto& [k, v] : m)
            s += k.toStdString() + '=' + std::to_string(v) + ' ';
        return s;
    }
    // A queue that holds `jobs` waiting jobs is deleted with them, as an administrator does.
    void queueDeletedWithWaitingJobs(PrivateCupsd& cupsd, int jobs)
    {
        const QString doomed = QStringLiteral("Annex");
        ASSERT_TRUE(cupsd.addQueue(doomed)) << cupsd.error().toStdString();
        ASSERT_TRUE(cupsd.stopQueue(doomed)) << cupsd.error().toStdString();
        for (int i = 0; i < jobs; ++i)
            send(cupsd, QStringLiteral("PC-9"), 2, 1, false, doomed);
        ASSERT_TRUE(cupsd.deleteQueue(doomed)) << cupsd.error().toStdString();
    }
    // Until the burst so far is counted, so that what follows meets jobs already shown finished.
    void counted(PrivateCupsd& cupsd)
    {
        EXPECT_TRUE(
            testsupport::eventually([&] { return noJobLeft(cupsd) && totals() == cupsd.pagesPerClient(); }, kCountedMs))
            << "counted " << text(totals()) << "\nlogged " << text(cupsd.pagesPerClient());
    }

    // Until PrintSentry has listed the queues twice more, and pulled events twice more where it reads
    // them (listing at every poll where it does not, its listings of finished jobs among them).
    static bool listedAgain(const PrivateCupsd& cupsd, int listings, int pulls)
    {
        const int listed = cupsd.requestsLogged(QStringLiteral("Get-Jobs")) - listings;
        const int pulled = cupsd.requestsLogged(QStringLiteral("Get-Notifications")) - pulls;
        return (listed >= 2 && pulled >= 2) || listed >= kPollsPastAFinishedListing;
    }
    static constexpr int kPollsPastAFinishedListing =
        600;  // at least 6 s: the 10 ms timer polls 100 times a second at most

    // Until no job is left on the server and PrintSentry's totals are the page_log's.
    bool countedAsLogged(PrivateCupsd& cupsd)
    {
        return testsupport::eventually([&] { return noJobLeft(cupsd) && totals() == cupsd.pagesPerClient(); },
                                       kCountedMs);
    }
    QProcess* sentry = nullptr;
};

// Each case fails where jobs are lost, counted twice or counted under the wrong client.
const Case kCases[] = {
    {"BurstPastMaxEventsWithHistory", [](PrivateCupsd::Options& o) { o.maxEvents = 10; }, true,
     [](Cases& t, PrivateCupsd& cupsd) { t.burst(cupsd, 25, 5); }},
    {"BurstPastMaxEventsWithoutHistory",
     [](PrivateCupsd::Options& o) {
         o.keepHistory = false;
         o.maxEvents = 10;
     },
     true, [](Cases& t, PrivateCupsd& cupsd) { t.burst(cupsd, 25, 5); }},
    {"FastQueueWithoutHistorySeveralClients", [](PrivateCupsd::Options& o) { o.keepHistory = false; }, true,
     [](Cases& t, PrivateCupsd& cupsd) {
         for (int i = 0; i < 8; ++i) {
             t.send(cupsd, QStringLiteral("PC-%1").arg(1 + i % 4), 3, 2);
             QThread::msleep(300);
         }
     }},
    {"SubscriptionsRefusedByPolicyOnAFastQueue", [](PrivateCupsd::Options& o) { o.refuseSubscriptions = true; }, false,
     [](Cases& t, PrivateCupsd& cupsd) {
         t.burst(cupsd, 10, 5);
         t.whileStalled(cupsd, [&] { t.burst(cupsd, 6, 3); });
     }},
    {"SubscriptionsRefusedByMaxSubscriptionsOnAFastQueueAndTriedAgain",
     [](PrivateCupsd::Options& o) {
         o.maxSubscriptions = 1;
         o.maxLeaseSeconds = 5;
     },
     false,
     [](Cases& t, PrivateCupsd& cupsd) {
         t.burst(cupsd, 4, 2);
         t.whileStalled(cupsd, [&] { t.burst(cupsd, 4, 2); });
         // The other subscription's lease runs out: PrintSentry's next attempt is made and used.
         EXPECT_TRUE(testsupport::eventually(
             [&] { return cupsd.requestsLogged(QStringLiteral("Get-Notifications")) > 0; }, 60000));
         t.burst(cupsd, 4, 2);
     }},
    {"CrashedServerHandsOutJobIdsAgainAndLosesAHeldJob", [](PrivateCupsd::Options&) {}, true,
     [](Cases& t, PrivateCupsd& cupsd) {
         // The queue saved; what follows is lost with the crash, the next job ids with it.
         ASSERT_TRUE(cupsd.restart()) << cupsd.error().toStdString();
         for (int i = 0; i < 3; ++i)
             t.send(cupsd, QStringLiteral("PC-1"), 2);
         t.send(cupsd, QStringLiteral("PC-9"), 2, 1, true);  // never printed
         EXPECT_TRUE(testsupport::eventually([&] { return t.totals()[QStringLiteral("PC-1")] == 6; }, kCountedMs));
         ASSERT_TRUE(cupsd.crash()) << cupsd.error().toStdString();
         for (int i = 0; i < 4; ++i)
             t.send(cupsd, QStringLiteral("PC-2"), 2);
     }},
    // Each side of the crash: six jobs of three clients, and three held jobs cancelled unprinted.
    {"CrashedServerWithoutHistoryHandsOutJobIdsAgain", [](PrivateCupsd::Options& o) { o.keepHistory = false; }, true,
     [](Cases& t, PrivateCupsd& cupsd) {
         ASSERT_TRUE(cupsd.restart()) << cupsd.error().toStdString();  // the queue saved
         for (int side = 0; side < 2; ++side) {
             if (side == 1) {
                 ASSERT_TRUE(cupsd.crash()) << cupsd.error().toStdString();
             }
             std::vector<int> held;
             for (int i = 0; i < 3; ++i)
                 held.push_back(t.send(cupsd, QStringLiteral("PC-9"), 2, 1, true));
             t.burst(cupsd, 6, 3);
             for (const int id : held)
                 EXPECT_TRUE(cupsd.cancel(id)) << cupsd.error().toStdString();
             t.counted(cupsd);
         }
     }},
    {"JobLookupsRefusedWithHistory",
     [](PrivateCupsd::Options& o) { o.refusedOperations = {QStringLiteral("Get-Job-Attributes")}; }, true,
     [](Cases& t, PrivateCupsd& cupsd) {
         t.burst(cupsd, 15, 5);
         t.counted(cupsd);
         for (int i = 0; i < 10; ++i) {
             t.send(cupsd, QStringLiteral("PC-%1").arg(1 + i % 5), 1 + i % 3);
             QThread::msleep(200);
         }
     }},
    {"JobLookupsAndRenewalsRefusedWithoutHistory",
     [](PrivateCupsd::Options& o) {
         o.keepHistory = false;
         o.maxLeaseSeconds = 5;
         o.refusedOperations = {QStringLiteral("Get-Job-Attributes"), QStringLiteral("Renew-Subscription")};
     },
     true,
     [](Cases& t, PrivateCupsd& cupsd) {
         for (int i = 0; i < 3; ++i) {
             t.burst(cupsd, 10, 5);
             QThread::msleep(3000);  // the pace of the bursts: the lease runs out between them
         }
     }},
    {"AFinishedJobPrintedAgain", [](PrivateCupsd::Options& o) { o.keepJobFiles = true; }, true,
     [](Cases& t, PrivateCupsd& cupsd) {
         const int id = t.send(cupsd, QStringLiteral("PC-1"), 3);
         EXPECT_TRUE(testsupport::eventually([&] { return t.totals()[QStringLiteral("PC-1")] == 3; }, kCountedMs));
         EXPECT_TRUE(cupsd.reprint(id)) << cupsd.error().toStdString();
     }},
    {"ALeaseOfFiveSeconds", [](PrivateCupsd::Options& o) { o.maxLeaseSeconds = 5; }, true,
     [](Cases& t, PrivateCupsd& cupsd) {
         for (int i = 0; i < 30; ++i) {
             t.send(cupsd, QStringLiteral("PC-%1").arg(1 + i % 3), 1 + i % 2);
             QThread::msleep(500);
         }
     }},
    {"EventsRefusedThoughSubscriptionsAreMade", [](PrivateCupsd::Options& o) { o.refuseNotifications = true; }, false,
     [](Cases& t, PrivateCupsd& cupsd) {
         // PrintSentry has given its subscription up and lists at every poll.
         EXPECT_TRUE(testsupport::eventually(
             [&] { return cupsd.requestsLogged(QStringLiteral("Cancel-Subscription")) > 0; }, 30000));
         t.burst(cupsd, 10, 3);
     }},
    // Jobs deleted with their queue are no sign that the server forgets finished jobs.
    {"AQueueDeletedWithItsWaitingJobsAfterABurst", [](PrivateCupsd::Options&) {}, true,
     [](Cases& t, PrivateCupsd& cupsd) {
         t.burst(cupsd, 30, 5);
         t.counted(cupsd);
         t.queueDeletedWithWaitingJobs(cupsd, 3);
         t.burst(cupsd, 10, 5);
     }},
    {"AQueueDeletedWithItsWaitingJobsThenBurstsPastMaxEvents", [](PrivateCupsd::Options& o) { o.maxEvents = 10; }, true,
     [](Cases& t, PrivateCupsd& cupsd) {
         t.burst(cupsd, 10, 5);
         t.queueDeletedWithWaitingJobs(cupsd, 5);
         for (int i = 0; i < 3; ++i) {
             t.burst(cupsd, 30, 5);
             t.whileStalled(cupsd, [&] { t.burst(cupsd, 15, 5); });
         }
     }},
    // Where its settings cannot be read, a completed job gone from a queue still there tells that it forgets.
    {"AQueueDeletedWithItsWaitingJobsWithoutHistoryWhoseSettingsAreHidden",
     [](PrivateCupsd::Options& o) {
         o.keepHistory = false;
         o.hideConfiguration = true;
         o.maxEvents = 10;
     },
     true,
     [](Cases& t, PrivateCupsd& cupsd) {
         t.burst(cupsd, 30, 5);
         t.queueDeletedWithWaitingJobs(cupsd, 3);
         t.whileStalled(cupsd, [&] { t.burst(cupsd, 25, 5); });
     }},
};

TEST_P(Cases, EveryClientIsBilledWhatTheServersPageLogHoldsForIt)
{
    const Case& c = GetParam();
    PrivateCupsd::Options options;
    options.logEveryRequest = true;
    c.server(options);
    PrivateCupsd cupsd(options);
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    ASSERT_TRUE(cupsd.addQueue(kQueue)) << cupsd.error().toStdString();
    // Another client holds every subscription, for a lease.
    for (int i = 0; i < options.maxSubscriptions; ++i)
        ASSERT_GT(cupsd.subscribe(), 0) << cupsd.log().toStdString();
    m_env.insert(QStringLiteral("CUPS_SERVER"), cupsd.socketPath());
    sentry = &start({kToken});
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            return testsupport::pastStartUp(cupsd) &&
                   (!c.waitForEvents || cupsd.requestsLogged(QStringLiteral("Get-Notifications")) > 0);
        },
        30000))
        << cupsd.log().toStdString();

    c.jobs(*this, cupsd);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(countedAsLogged(cupsd)) << "counted " << text(totals()) << "\nlogged " << text(cupsd.pagesPerClient())
                                        << '\n'
                                        << cupsd.log().toStdString();
    // Nothing is counted twice by a later listing or pull.
    const int listings = cupsd.requestsLogged(QStringLiteral("Get-Jobs"));
    const int pulls = cupsd.requestsLogged(QStringLiteral("Get-Notifications"));
    EXPECT_TRUE(testsupport::eventually([&] { return listedAgain(cupsd, listings, pulls); }, kCountedMs));
    EXPECT_EQ(totals(), cupsd.pagesPerClient()) << text(totals());
    // Subscriptions are asked for now and then, never one after another.
    const int made = cupsd.requestsLogged(QStringLiteral("Create-Printer-Subscriptions"));
    EXPECT_LE(made, 20) << made;

    touch(endSignal());
    EXPECT_TRUE(endedCleanly(*sentry, 5000));
}

INSTANTIATE_TEST_SUITE_P(PrintSentryCups, Cases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// One job of 2 pages from PC-Real with free text of its client's choosing.
int sendWithText(PrivateCupsd& cupsd, const PrivateCupsd::JobText& text, bool hold = false)
{
    const int id = cupsd.submit({.queue = kQueue,
                                 .pages = 2,
                                 .copies = 1,
                                 .declaredPages = 0,
                                 .clientName = QStringLiteral("PC-Real"),
                                 .address = {},
                                 .hold = hold},
                                text);
    EXPECT_GT(id, 0) << cupsd.error().toStdString();
    return id;
}

// Until the queues have been listed twice more (the job ids, then the jobs).
void listedAgain(PrivateCupsd& cupsd)
{
    const int before = cupsd.requestsLogged(QStringLiteral("Get-Jobs"));
    EXPECT_TRUE(testsupport::eventually([&] { return cupsd.requestsLogged(QStringLiteral("Get-Jobs")) >= before + 2; },
                                        kCountedMs));
}

// Where the server keeps no history its page log tells a job's client and pages: each case fails
// where that log's free text, its old records or its size bill a page to the wrong client.
const Case kPageLogCases[] = {
    {"FreeTextInTheUserBillingAndJobNameWithoutHistory", [](PrivateCupsd::Options& o) { o.keepHistory = false; }, true,
     [](Cases& t, PrivateCupsd& cupsd) {
         // Gone before PrintSentry could list them: only their events and page records tell of them.
         t.whileStalled(cupsd, [&] {
             sendWithText(cupsd, {.user = QStringLiteral("a b"), .billing = {}, .jobName = {}, .billedAs = {}});
             sendWithText(cupsd,
                          {.user = {}, .billing = {}, .jobName = QStringLiteral("my report.pdf"), .billedAs = {}});
             sendWithText(cupsd, {.user = {}, .billing = QStringLiteral("PC-Other"), .jobName = {}, .billedAs = {}});
             // Which word is the client cannot be told: counted under "_", never under PC-Other.
             sendWithText(cupsd,
                          {.user = {}, .billing = QStringLiteral("acct PC-Other"), .jobName = {}, .billedAs = u"_"_qs});
         });
         // Listed while held: the server's answer named its client, which its page record never replaces.
         const int held = sendWithText(
             cupsd, {.user = {}, .billing = QStringLiteral("acct PC-Other"), .jobName = {}, .billedAs = {}}, true);
         listedAgain(cupsd);
         EXPECT_TRUE(cupsd.release(held)) << cupsd.error().toStdString();
     }},
    {"IdsHandedOutAgainWithoutHistoryNeverBillAnEarlierRunsRecord",
     [](PrivateCupsd::Options& o) {
         o.keepHistory = false;
         o.oldPageLogLines = 50;  // another client's records of the ids handed out now
     },
     true,
     [](Cases& t, PrivateCupsd& cupsd) {
         for (int i = 0; i < 3; ++i)
             t.send(cupsd, QStringLiteral("PC-1"), 3);
         // Cancelled before they print: no record of their own, and they bill nothing.
         const int held = t.send(cupsd, QStringLiteral("PC-2"), 3, 3, true);
         const int next = t.send(cupsd, QStringLiteral("PC-2"), 3, 3, true);
         EXPECT_LE(next, 50);
         listedAgain(cupsd);
         EXPECT_TRUE(cupsd.cancel(held)) << cupsd.error().toStdString();
         EXPECT_TRUE(cupsd.cancel(next)) << cupsd.error().toStdString();
         listedAgain(cupsd);  // their departure seen
     }},
    {"AHugeOldPageLogReadAsTheServersFile",
     [](PrivateCupsd::Options& o) {
         o.keepHistory = false;
         o.oldPageLogLines = 900000;  // 114 MB of another client's records of the ids handed out now
     },
     true,
     [](Cases& t, PrivateCupsd& cupsd) {
         t.whileStalled(cupsd, [&] { t.burst(cupsd, 12, 4); });
         t.burst(cupsd, 6, 3);
     }},
};

INSTANTIATE_TEST_SUITE_P(PrintSentryCupsPageLog, Cases, ::testing::ValuesIn(kPageLogCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
