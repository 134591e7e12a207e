// PrintSentry against a real print server: the pages the server's filters count are the pages added.
#include "ProcessFixture.h"
#include "StartedUp.h"

#include "platform/ini/IniFile.h"
#include "support/Eventually.h"
#include "support/LogReader.h"
#include "support/PrivateCupsd.h"

#include <QThread>

#include <algorithm>
#include <csignal>
#include <map>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

using testsupport::PrivateCupsd;

const QString kToken = QStringLiteral(PRINTSENTRY_TOKEN);
const QString kLocal = QStringLiteral("localhost");
constexpr int kCountedMs = 90000;  // a loaded machine prints slowly

class PrintSentryCups : public testsupport::ProcessFixture {
protected:
    // The server with its queues, and PrintSentry started against it once it answers.
    void startBoth(PrivateCupsd& cupsd, const QStringList& queues)
    {
        ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
        for (const QString& queue : queues)
            ASSERT_TRUE(cupsd.addQueue(queue)) << cupsd.error().toStdString();
        m_env.insert(QStringLiteral("CUPS_SERVER"), cupsd.socketPath());
        sentry = &start({kToken});
    }
    // Until PrintSentry follows the server's events (its first listing is made at the same time).
    static bool subscribed(const PrivateCupsd& cupsd)
    {
        return testsupport::eventually([&] { return cupsd.requestsLogged(QStringLiteral("Get-Notifications")) > 0; },
                                       30000);
    }
    QString total(const QString& client) const
    {
        return platform::IniFile(countsFile()).ReadString(QStringLiteral("pjc"), client, QStringLiteral("none"));
    }
    bool totalBecomes(const QString& client, int pages) const
    {
        return testsupport::eventually([&] { return total(client) == QString::number(pages); }, kCountedMs);
    }
    QByteArray counts() const
    {
        QFile f(countsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    QList<testsupport::LogRecord> records() const
    {
        return testsupport::readErrorLog(app + QStringLiteral("ErrLog.vtxlog"));
    }
    // Past a safety listing and a pull of events: whatever would be counted twice is counted by then.
    static void pastTheNextListing() { QThread::msleep(6500); }
    void endSentry()
    {
        touch(endSignal());
        EXPECT_TRUE(endedCleanly(*sentry, 5000));
    }

    // A queue added after PrintSentry started, made known by its event or, where the server refuses
    // subscriptions, by the listing: its jobs are counted once like any other's.
    void addedQueueCountedOnce(bool refuseSubscriptions)
    {
        PrivateCupsd cupsd(
            {.logEveryRequest = true, .keepHistory = true, .refuseSubscriptions = refuseSubscriptions, .addresses = {}});
        ASSERT_NO_FATAL_FAILURE(startBoth(cupsd, {QStringLiteral("Office")}));
        if (refuseSubscriptions)
            ASSERT_TRUE(testsupport::eventually([&] { return !records().isEmpty(); }, 30000));
        else
            ASSERT_TRUE(subscribed(cupsd)) << cupsd.log().toStdString();
        ASSERT_GT(cupsd.print(QStringLiteral("Office"), 1), 0) << cupsd.error().toStdString();
        ASSERT_TRUE(totalBecomes(kLocal, 1)) << total(kLocal).toStdString() << cupsd.log().toStdString();

        const QString annex = QStringLiteral("Annex");
        ASSERT_TRUE(cupsd.addQueue(annex)) << cupsd.error().toStdString();
        const int id = cupsd.print(annex, 3, 2);
        ASSERT_GT(id, 0) << cupsd.error().toStdString();
        ASSERT_TRUE(totalBecomes(kLocal, 1 + 6)) << total(kLocal).toStdString() << cupsd.log().toStdString();
        EXPECT_EQ(cupsd.pagesLogged(id), 6);
        pastTheNextListing();
        EXPECT_EQ(total(kLocal), QStringLiteral("7"));
        endSentry();
    }

    // Jobs the server finishes while PrintSentry is stopped (as a busy machine stalls it), then its
    // end: what the server finished before it is counted, to the pages the test sent.
    void finishedBeforeTheEndAreCounted(bool bySignal)
    {
        PrivateCupsd cupsd({.logEveryRequest = true, .keepHistory = true, .refuseSubscriptions = false, .addresses = {}});
        ASSERT_NO_FATAL_FAILURE(startBoth(cupsd, {QStringLiteral("Office")}));
        ASSERT_TRUE(testsupport::eventually([&] { return testsupport::pastStartUp(cupsd); }, 30000))
            << cupsd.log().toStdString();
        const auto pid = static_cast<pid_t>(sentry->processId());
        ::kill(pid, SIGSTOP);
        std::map<QString, int> sent;
        std::vector<int> ids;
        for (int i = 0; i < 6; ++i) {
            const QString client = QStringLiteral("PC-%1").arg(1 + i % 3);
            ids.push_back(cupsd.submit({.queue = QStringLiteral("Office"),
                                        .pages = 1 + i % 3,
                                        .copies = 1,
                                        .declaredPages = 0,
                                        .clientName = client,
                                        .address = {},
                                        .hold = false}));
            ASSERT_GT(ids.back(), 0) << cupsd.error().toStdString();
            sent[client] += 1 + i % 3;
        }
        // Finished, as the server's own record of each job's pages says.
        EXPECT_TRUE(testsupport::eventually(
            [&] {
                return std::all_of(ids.begin(), ids.end(), [&](int id) { return cupsd.pagesLogged(id) > 0; }) &&
                       std::none_of(ids.begin(), ids.end(), [&](int id) { return cupsd.jobActive(id); });
            },
            kCountedMs));
        if (bySignal)
            ::kill(pid, SIGTERM);
        else
            touch(endSignal());
        ::kill(pid, SIGCONT);
        EXPECT_TRUE(endedCleanly(*sentry, 5000));
        std::map<QString, int> counted;
        for (const auto& [client, pages] : sent)
            counted[client] = total(client).toInt();
        EXPECT_EQ(counted, sent) << counts().toStdString() << cupsd.log().toStdString();
    }

    QProcess* sentry = nullptr;
};

TEST_F(PrintSentryCups, EveryJobIsCountedOnceFromTheServersOwnCountAlsoOneThatCameAndWentBetweenTwoListings)
{
    PrivateCupsd cupsd({.logEveryRequest = true, .keepHistory = true, .refuseSubscriptions = false, .addresses = {}});
    const QStringList queues = {QStringLiteral("Office"), QStringLiteral("Front"), QStringLiteral("Hall")};
    startBoth(cupsd, queues);
    ASSERT_TRUE(subscribed(cupsd)) << cupsd.log().toStdString();

    // To running queues: each prints in far less than the five seconds between safety listings.
    // The last claims 50 pages and prints 1: the client's claim is never billed.
    const int jobs[] = {
        cupsd.print(queues[0], 3, 2),
        cupsd.print(queues[1], 1),
        cupsd.print(queues[2], 2),
        cupsd.print(queues[1], 4),
        cupsd.submit({.queue = queues[2], .pages = 1, .copies = 1, .declaredPages = 50, .clientName = {}, .address = {}}),
    };
    for (int id : jobs)
        ASSERT_GT(id, 0) << cupsd.error().toStdString();
    ASSERT_TRUE(totalBecomes(kLocal, 6 + 1 + 2 + 4 + 1)) << total(kLocal).toStdString() << cupsd.log().toStdString();
    for (int id : jobs)
        EXPECT_FALSE(cupsd.jobActive(id)) << id;
    EXPECT_EQ(cupsd.pagesLogged(jobs[0]), 6);
    EXPECT_EQ(cupsd.pagesLogged(jobs[4]), 1);

    // Idle, the queues are listed at the safety pace, not a hundred times a second.
    const int listings = cupsd.requestsLogged(QStringLiteral("Get-Jobs"));
    pastTheNextListing();
    EXPECT_EQ(total(kLocal), QStringLiteral("14"));
    const int idleListings = cupsd.requestsLogged(QStringLiteral("Get-Jobs")) - listings;
    EXPECT_LE(idleListings, 10) << idleListings;
    endSentry();
}

TEST_F(PrintSentryCups, AServerWithoutHistoryHasEveryJobCountedInFull)
{
    PrivateCupsd cupsd({.logEveryRequest = true, .keepHistory = false, .refuseSubscriptions = false, .addresses = {}});
    const QString queue = QStringLiteral("Office");
    startBoth(cupsd, {queue});
    ASSERT_TRUE(subscribed(cupsd)) << cupsd.log().toStdString();
    // Listed while they wait, so that their last listing holds nothing printed yet.
    ASSERT_TRUE(cupsd.stopQueue(queue)) << cupsd.error().toStdString();
    std::vector<int> jobs;
    jobs.reserve(8);
    for (int i = 0; i < 8; ++i)
        jobs.push_back(cupsd.print(queue, 3, 2));
    for (int id : jobs)
        ASSERT_GT(id, 0) << cupsd.error().toStdString();
    pastTheNextListing();
    ASSERT_TRUE(cupsd.startQueue(queue)) << cupsd.error().toStdString();

    ASSERT_TRUE(totalBecomes(kLocal, 8 * 6)) << total(kLocal).toStdString() << cupsd.log().toStdString();
    for (int id : jobs)
        EXPECT_EQ(cupsd.pagesLogged(id), 6) << id;
    pastTheNextListing();
    EXPECT_EQ(total(kLocal), QStringLiteral("48"));
    endSentry();
}

TEST_F(PrintSentryCups, WhereTheServerRefusesSubscriptionsThePollCountsEveryJobOnceAndSaysSoOnce)
{
    PrivateCupsd cupsd({.logEveryRequest = true, .keepHistory = true, .refuseSubscriptions = true, .addresses = {}});
    const QString queue = QStringLiteral("Office");
    startBoth(cupsd, {queue});
    ASSERT_TRUE(testsupport::eventually([&] { return !records().isEmpty(); }, 30000));
    ASSERT_EQ(records().size(), 1);
    EXPECT_TRUE(records()[0].errDescription.contains(QStringLiteral("refuses event subscriptions")));
    EXPECT_EQ(cupsd.requestsLogged(QStringLiteral("Get-Notifications")), 0);

    // A job that waits is seen by the poll; its end is counted once.
    ASSERT_TRUE(cupsd.stopQueue(queue)) << cupsd.error().toStdString();
    const int a = cupsd.print(queue, 3, 2);
    const int b = cupsd.print(queue, 2);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    QThread::msleep(1000);
    ASSERT_TRUE(cupsd.startQueue(queue)) << cupsd.error().toStdString();
    ASSERT_TRUE(totalBecomes(kLocal, 8)) << total(kLocal).toStdString() << cupsd.log().toStdString();
    QThread::msleep(2000);
    EXPECT_EQ(total(kLocal), QStringLiteral("8"));
    EXPECT_EQ(records().size(), 1);
    endSentry();
}

TEST_F(PrintSentryCups, AQueueAddedAfterStartHasItsJobsCountedOnce)
{
    addedQueueCountedOnce(false);
}

TEST_F(PrintSentryCups, AQueueAddedAfterStartHasItsJobsCountedOnceWhereTheServerRefusesSubscriptions)
{
    addedQueueCountedOnce(true);
}

TEST_F(PrintSentryCups, ARestartOfTheServerThatLosesTheSubscriptionLosesNoJobAndCountsNoneTwice)
{
    PrivateCupsd cupsd({.logEveryRequest = true, .keepHistory = true, .refuseSubscriptions = false, .addresses = {}});
    const QString queue = QStringLiteral("Office");
    startBoth(cupsd, {queue});
    ASSERT_TRUE(subscribed(cupsd)) << cupsd.log().toStdString();
    ASSERT_GT(cupsd.print(queue, 2), 0) << cupsd.error().toStdString();
    ASSERT_TRUE(totalBecomes(kLocal, 2)) << cupsd.log().toStdString();

    // A job waits across the restart; the server comes back without PrintSentry's subscription.
    ASSERT_TRUE(cupsd.stopQueue(queue)) << cupsd.error().toStdString();
    ASSERT_GT(cupsd.print(queue, 3), 0) << cupsd.error().toStdString();
    pastTheNextListing();
    ASSERT_TRUE(cupsd.restart(true)) << cupsd.error().toStdString();
    ASSERT_TRUE(testsupport::eventually(
        [&] { return cupsd.requestsLogged(QStringLiteral("Create-Printer-Subscriptions")) >= 2; }, 30000))
        << cupsd.log().toStdString();
    ASSERT_TRUE(cupsd.startQueue(queue)) << cupsd.error().toStdString();
    ASSERT_GT(cupsd.print(queue, 4), 0) << cupsd.error().toStdString();  // known from the new subscription's events

    ASSERT_TRUE(totalBecomes(kLocal, 2 + 3 + 4)) << total(kLocal).toStdString() << cupsd.log().toStdString();
    pastTheNextListing();
    EXPECT_EQ(total(kLocal), QStringLiteral("9"));
    endSentry();
}

// The reverse name of an IPv6 address, or "" (as PrintSentry looks it up).
QString reverseName(const QString& address)
{
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    if (::inet_pton(AF_INET6, address.toLatin1().constData(), &sa.sin6_addr) != 1)
        return QString();
    char host[NI_MAXHOST];
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
        return QString();
    return QString::fromLatin1(host).trimmed();
}

TEST_F(PrintSentryCups, JobsTheServerFinishedBeforeATerminationSignalAreCountedBeforeTheEnd)
{
    finishedBeforeTheEndAreCounted(true);
}

TEST_F(PrintSentryCups, JobsTheServerFinishedBeforeTheEndFileAreCountedBeforeTheEnd)
{
    finishedBeforeTheEndAreCounted(false);
}

// Stopped in the middle of a burst (as a loaded machine stalls it) and ended by a termination
// signal while the burst still prints: every job the server had finished by then is counted.
TEST_F(PrintSentryCups, ATerminationSignalMidBurstCountsEveryJobTheServerHadFinished)
{
    PrivateCupsd cupsd({.logEveryRequest = true, .keepHistory = true, .refuseSubscriptions = false, .addresses = {}});
    ASSERT_NO_FATAL_FAILURE(startBoth(cupsd, {QStringLiteral("Office")}));
    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::pastStartUp(cupsd); }, 30000))
        << cupsd.log().toStdString();
    const auto pid = static_cast<pid_t>(sentry->processId());
    std::vector<std::pair<int, QString>> jobs;
    const auto send = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const int n = int(jobs.size());
            const QString client = QStringLiteral("PC-%1").arg(1 + n % 4);
            jobs.emplace_back(cupsd.submit({.queue = QStringLiteral("Office"),
                                            .pages = 1 + n % 3,
                                            .copies = 1,
                                            .declaredPages = 0,
                                            .clientName = client,
                                            .address = {},
                                            .hold = false}),
                              client);
            ASSERT_GT(jobs.back().first, 0) << cupsd.error().toStdString();
        }
    };
    ASSERT_NO_FATAL_FAILURE(send(6));
    ::kill(pid, SIGSTOP);
    ASSERT_NO_FATAL_FAILURE(send(10));
    // What the server has finished while PrintSentry stands still, by its own record of each job.
    std::map<QString, int> finished;
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            finished.clear();
            int done = 0;
            for (const auto& [id, client] : jobs)
                if (const int pages = cupsd.pagesLogged(id); pages > 0 && !cupsd.jobActive(id)) {
                    finished[client] += pages;
                    ++done;
                }
            return done >= 10;
        },
        kCountedMs));
    ASSERT_NO_FATAL_FAILURE(send(4));  // the burst goes on past the signal
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    EXPECT_TRUE(endedCleanly(*sentry, 10000));
    ASSERT_TRUE(testsupport::eventually(
        [&] { return std::none_of(jobs.begin(), jobs.end(), [&](const auto& j) { return cupsd.jobActive(j.first); }); },
        kCountedMs));
    const std::map<QString, int> logged = cupsd.pagesPerClient();
    for (const auto& [client, pages] : logged) {
        SCOPED_TRACE(client.toStdString());
        const int counted = total(client) == QStringLiteral("none") ? 0 : total(client).toInt();
        EXPECT_GE(counted, finished[client]) << counts().toStdString();
        EXPECT_LE(counted, pages) << counts().toStdString();
    }
}

TEST_F(PrintSentryCups, ClientsByIPv6AndByPersianNameAreCountedUnderTheirOwnKeys)
{
    const QString global = PrivateCupsd::globalIPv6Address();
    QStringList addresses = {QStringLiteral("::1")};
    if (!global.isEmpty())
        addresses << global;
    PrivateCupsd cupsd(
        {.logEveryRequest = true, .keepHistory = true, .refuseSubscriptions = false, .addresses = addresses});
    const QString queue = QStringLiteral("Office");
    startBoth(cupsd, {queue});
    ASSERT_TRUE(subscribed(cupsd)) << cupsd.log().toStdString();

    // Over IPv6 loopback the server names the client localhost.
    ASSERT_GT(cupsd.submit({.queue = queue,
                            .pages = 2,
                            .copies = 1,
                            .declaredPages = 0,
                            .clientName = {},
                            .address = QStringLiteral("::1")}),
              0)
        << cupsd.error().toStdString();
    // A name with Farsi yeh and a Persian digit, and the same name as the code page writes it: one client.
    const QString farsi = QStringLiteral("\u0633\u06CC\u0633\u062A\u0645\u06F1");
    const QString arabic = QStringLiteral("\u0633\u064A\u0633\u062A\u0645") + u'1';
    ASSERT_GT(cupsd.submit(
                  {.queue = queue, .pages = 3, .copies = 1, .declaredPages = 0, .clientName = farsi, .address = {}}),
              0)
        << cupsd.error().toStdString();
    ASSERT_GT(cupsd.submit(
                  {.queue = queue, .pages = 1, .copies = 1, .declaredPages = 0, .clientName = arabic, .address = {}}),
              0)
        << cupsd.error().toStdString();
    // A name that differs from them elsewhere is a client of its own.
    const QString other = QStringLiteral("\u0633\u06CC\u0633\u062A\u0645\u06F2");
    ASSERT_GT(cupsd.submit(
                  {.queue = queue, .pages = 1, .copies = 1, .declaredPages = 0, .clientName = other, .address = {}}),
              0)
        << cupsd.error().toStdString();

    ASSERT_TRUE(totalBecomes(arabic, 4)) << counts().toStdString() << cupsd.log().toStdString();
    EXPECT_TRUE(totalBecomes(kLocal, 2)) << counts().toStdString();
    EXPECT_TRUE(totalBecomes(QStringLiteral("\u0633\u064A\u0633\u062A\u06452"), 1)) << counts().toStdString();
    EXPECT_TRUE(counts().contains(QByteArray("\xD3\xED\xD3\xCA\xE3"
                                             "1=4\r\n")))
        << counts().toStdString();

    // From this machine's own global address the server names the client by its address in brackets.
    if (!global.isEmpty()) {
        ASSERT_GT(cupsd.submit(
                      {.queue = queue, .pages = 2, .copies = 2, .declaredPages = 0, .clientName = {}, .address = global}),
                  0)
            << cupsd.error().toStdString();
        const QString name = reverseName(global);
        EXPECT_TRUE(totalBecomes(name.isEmpty() ? global : name, 4))
            << counts().toStdString() << cupsd.log().toStdString();
        EXPECT_FALSE(counts().contains("[v1.")) << counts().toStdString();
    }
    endSentry();
}

TEST_F(PrintSentryCups, AReadOnlyCountsFileIsLeftAsItIsAndTheJobWaitsUntilItCanBeWritten)
{
    PrivateCupsd cupsd({.logEveryRequest = true, .keepHistory = true, .refuseSubscriptions = false, .addresses = {}});
    const QByteArray stored = "[pjc]\r\nlocalhost=5\r\n";
    {
        QFile f(countsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(stored);
    }
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(countsFile(), readOnly));
    startBoth(cupsd, {QStringLiteral("Office")});
    ASSERT_TRUE(subscribed(cupsd)) << cupsd.log().toStdString();
    const int id = cupsd.print(QStringLiteral("Office"), 3);
    ASSERT_GT(id, 0) << cupsd.error().toStdString();

    ASSERT_TRUE(testsupport::eventually([&] { return !records().isEmpty(); }, kCountedMs)) << cupsd.log().toStdString();
    EXPECT_TRUE(records()[0].errDescription.contains(countsFile())) << records()[0].errDescription.toStdString();
    EXPECT_EQ(counts(), stored);
    EXPECT_EQ(QFileInfo(countsFile()).permissions() & 0x7077, readOnly);

    ASSERT_TRUE(QFile::setPermissions(countsFile(), readOnly | QFileDevice::WriteOwner));
    EXPECT_TRUE(totalBecomes(kLocal, 8)) << counts().toStdString();
    EXPECT_EQ(records().size(), 1);
    endSentry();
}

}  // namespace
