// The print server's own answers: what a subscription's job events carry, also from a server
// that keeps no history of finished jobs.
#include "platform/spooler/CupsJobs.h"

#include "support/Eventually.h"
#include "support/PrivateCupsd.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace platform;

// Requests to the server (at its socket, else at that address); libcups keeps the server it first
// read from the environment until told.
std::unique_ptr<CupsRequests> requestsTo(const testsupport::PrivateCupsd& cupsd, const QString& address = QString())
{
    qputenv("CUPS_SERVER", address.isEmpty() ? QFile::encodeName(cupsd.socketPath())
                                             : (address + u':' + QString::number(cupsd.port())).toUtf8());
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
    const CupsPageLogRead read = requests->pageLog(PageLogMark{0, {}, false});
    ASSERT_EQ(read.status, CupsPageLogRead::Read);
    const std::vector<CupsPageRecord> records = pageRecordsOf(read.piece.lines);
    ASSERT_EQ(records.size(), 1u) << read.piece.lines.toStdString();
    EXPECT_EQ(records[0].jobId, id);
    EXPECT_EQ(records[0].pages, 6);
    EXPECT_EQ(pageRecordHost(records[0]), QStringLiteral("localhost"));
    EXPECT_TRUE(testsupport::eventually([&] { return requests->job(id).status == CupsJobAnswer::NotFound; }, 10000));

    // Its own settings say it keeps no history, where this user may read them.
    const auto configuration = requests->configuration();
    ASSERT_TRUE(configuration.has_value());
    EXPECT_EQ(keepsJobHistory(*configuration), false);

    // Past its end the subscription can be renewed; once cancelled it is gone.
    EXPECT_EQ(requests->renew(subscription.id, 60), CupsRenewal::Renewed);
    EXPECT_EQ(requests->lease(subscription.id), 60);
    requests->unsubscribe(subscription.id);
    EXPECT_EQ(requests->notifications(subscription.id, 1).status, CupsNotifications::Gone);
    EXPECT_EQ(requests->renew(subscription.id, 60), CupsRenewal::Gone);
}

// The page log read as the server's own file (the server's socket leads to it), or over HTTP where
// nothing tells where the file is (a server reached over TCP).
class PageLogSourceTest : public ::testing::TestWithParam<bool> {};

TEST_P(PageLogSourceTest, EachReadOfThePageLogBringsOnlyWhatTheServerWroteSince)
{
    const bool overHttp = GetParam();
    testsupport::PrivateCupsd::Options options;
    options.logEveryRequest = true;
    if (overHttp)
        options.addresses = {QStringLiteral("127.0.0.1")};
    options.oldPageLogLines = 3000;  // another client's records of the ids the server hands out now
    testsupport::PrivateCupsd cupsd(options);
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    ASSERT_TRUE(cupsd.addQueue(QStringLiteral("Office"))) << cupsd.error().toStdString();
    const auto requests = requestsTo(cupsd, overHttp ? QStringLiteral("127.0.0.1") : QString());

    CupsPageLogRead read = requests->pageLog(PageLogMark());
    ASSERT_EQ(read.status, CupsPageLogRead::Read);
    // The first read finds where the log ends, with the last lines before it.
    EXPECT_EQ(pageRecordsOf(read.piece.lines, read.piece.from).size(), 3000u);
    PageLogMark mark = read.piece.next;
    EXPECT_GT(mark.offset, 0);

    std::vector<int> sent;
    std::vector<int> got;
    for (int round = 0; round < 2; ++round) {
        sent.push_back(cupsd.print(QStringLiteral("Office"), 2));
        ASSERT_GT(sent.back(), 0) << cupsd.error().toStdString();
        // Its own record beside the old one of that id (7 pages).
        ASSERT_TRUE(testsupport::eventually([&] { return cupsd.pagesLogged(sent.back()) == 7 + 2; }, 60000))
            << cupsd.log().toStdString();
        read = requests->pageLog(mark);
        ASSERT_EQ(read.status, CupsPageLogRead::Read);
        EXPECT_FALSE(read.piece.renewed);
        for (const CupsPageRecord& r : pageRecordsOf(read.piece.lines, read.piece.from)) {
            got.push_back(r.jobId);
            EXPECT_EQ(r.pages, 2);
            EXPECT_EQ(pageRecordHost(r), QStringLiteral("localhost"));
        }
        mark = read.piece.next;
    }
    EXPECT_EQ(got, sent);
    // Nothing new: nothing read.
    read = requests->pageLog(mark);
    EXPECT_TRUE(read.piece.lines.isEmpty());
    EXPECT_EQ(read.piece.next.offset, mark.offset);
    // Where the file is read, the server is asked only where it is.
    EXPECT_EQ(cupsd.requestsLogged(QStringLiteral("\"GET /admin/log/page_log")) > 0, overHttp);
}

INSTANTIATE_TEST_SUITE_P(CupsRequestsTest, PageLogSourceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OverHttp" : "AsTheServersFile");
                         });

// A server that has written no page log yet: over HTTP its log is empty until the first job ends,
// then each read brings the records written since, and the requests beside them still work.
TEST(CupsRequestsTest, OverHttpAFreshServersPageLogIsEmptyThenBringsEachRecordAsItIsWritten)
{
    testsupport::PrivateCupsd::Options options;
    options.keepHistory = false;
    options.addresses = {QStringLiteral("127.0.0.1")};
    testsupport::PrivateCupsd cupsd(options);
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    ASSERT_TRUE(cupsd.addQueue(QStringLiteral("Office"))) << cupsd.error().toStdString();
    const auto requests = requestsTo(cupsd, QStringLiteral("127.0.0.1"));

    CupsPageLogRead read = requests->pageLog(PageLogMark());
    ASSERT_EQ(read.status, CupsPageLogRead::Read);
    EXPECT_TRUE(read.piece.lines.isEmpty());
    PageLogMark mark = read.piece.next;
    EXPECT_EQ(mark.offset, 0);
    read = requests->pageLog(mark);
    ASSERT_EQ(read.status, CupsPageLogRead::Read);
    EXPECT_TRUE(read.piece.lines.isEmpty());
    mark = read.piece.next;

    for (const int pages : {3, 1}) {
        SCOPED_TRACE(pages);
        const int id = cupsd.print(QStringLiteral("Office"), pages);
        ASSERT_GT(id, 0) << cupsd.error().toStdString();
        ASSERT_TRUE(testsupport::eventually([&] { return cupsd.pagesLogged(id) == pages; }, 60000))
            << cupsd.log().toStdString();
        for (int again = 0; again < 2; ++again) {  // the record, then nothing new
            read = requests->pageLog(mark);
            ASSERT_EQ(read.status, CupsPageLogRead::Read) << again;
            const std::vector<CupsPageRecord> records = pageRecordsOf(read.piece.lines, read.piece.from);
            ASSERT_EQ(records.size(), again == 0 ? 1u : 0u) << read.piece.lines.toStdString();
            if (again == 0) {
                EXPECT_EQ(records[0].jobId, id);
                EXPECT_EQ(records[0].pages, pages);
                EXPECT_EQ(pageRecordHost(records[0]), QStringLiteral("localhost"));
            }
            mark = read.piece.next;
            EXPECT_TRUE(requests->printers().has_value()) << again;
        }
    }
}

// A server killed and started again between two requests is told by the first request after it
// (the spooler lists what it missed once it hears of a silence); the next ones are answered.
TEST(CupsRequestsTest, TheFirstRequestAfterTheServerCrashedSaysItWasAway)
{
    testsupport::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    const auto requests = requestsTo(cupsd);
    ASSERT_TRUE(requests->activeJobs().has_value());
    ASSERT_TRUE(requests->completedJobs().has_value());

    ASSERT_TRUE(cupsd.crash()) << cupsd.error().toStdString();
    EXPECT_FALSE(requests->activeJobs().has_value());
    EXPECT_TRUE(testsupport::eventually([&] { return requests->activeJobs().has_value(); }, 10000));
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

TEST(CupsRequestsTest, OnlyNotFoundSaysAJobOrASubscriptionIsGoneAndAnyOtherRefusalIsToldApart)
{
    testsupport::PrivateCupsd::Options options;
    options.refusedOperations = {QStringLiteral("Renew-Subscription"), QStringLiteral("Get-Job-Attributes")};
    options.hideConfiguration = true;
    testsupport::PrivateCupsd cupsd(options);
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    ASSERT_TRUE(cupsd.addQueue(QStringLiteral("Office"))) << cupsd.error().toStdString();
    const auto requests = requestsTo(cupsd);

    const CupsSubscription subscription = requests->subscribe(60);
    ASSERT_EQ(subscription.status, CupsSubscription::Made);
    EXPECT_EQ(requests->renew(subscription.id, 60), CupsRenewal::Unreachable);
    EXPECT_EQ(requests->notifications(subscription.id, 1).status, CupsNotifications::Read);  // it lives on

    const int id = cupsd.print(QStringLiteral("Office"), 1);
    ASSERT_GT(id, 0) << cupsd.error().toStdString();
    EXPECT_EQ(requests->job(id).status, CupsJobAnswer::Refused);
    EXPECT_EQ(requests->job(id + 1000).status, CupsJobAnswer::NotFound);
    EXPECT_FALSE(requests->configuration().has_value());
    requests->unsubscribe(subscription.id);
}

// A server of the test's own on a local socket that answers every request with a head that never
// ends (up to a limit of its own), counting what each connection took before it was closed.
class EndlessHead {
public:
    explicit EndlessHead(const QString& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof address.sun_path - 1));
        m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ::listen(m_fd, 4) == 0;
        if (m_ok)
            m_thread = std::thread([this] { serve(); });
    }
    ~EndlessHead()
    {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
    }
    bool ok() const { return m_ok; }
    // What the first connection took.
    qint64 firstTook() const { return m_firstTook; }

    static constexpr qint64 kLimit = qint64{8} << 20;

private:
    void serve()
    {
        bool first = true;
        while (!m_stop) {
            const int peer = ::accept(m_fd, nullptr, nullptr);
            if (peer < 0)
                return;
            char request[65536];
            [[maybe_unused]] const ssize_t read = ::recv(peer, request, sizeof request, 0);
            std::string line = "HTTP/1.1 200 OK\r\nX-Padding: ";
            const std::string pad(65536, 'a');
            qint64 sent = 0;
            for (ssize_t n = ::send(peer, line.data(), line.size(), MSG_NOSIGNAL); n > 0 && sent < kLimit;
                 n = ::send(peer, pad.data(), pad.size(), MSG_NOSIGNAL))
                sent += n;
            // Held open and silent until the other side lets go.
            while (!m_stop && ::recv(peer, request, sizeof request, 0) > 0) {
            }
            if (std::exchange(first, false))
                m_firstTook = sent;
            ::close(peer);
        }
    }

    int m_fd = -1;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_firstTook{-1};
    std::thread m_thread;
};

TEST(CupsRequestsTest, AnAnswerWhoseHeadNeverEndsIsGivenUpEarlyNotBufferedUntilItsTimeRunsOut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("endless.sock"));
    EndlessHead server(path);
    ASSERT_TRUE(server.ok());
    qputenv("CUPS_SERVER", QFile::encodeName(path));
    cupsSetServer(nullptr);
    const auto requests = makeIppRequests();
    EXPECT_FALSE(requests->activeJobs().has_value());
    ASSERT_TRUE(testsupport::eventually([&] { return server.firstTook() >= 0; }, 10000));
    // What the socket's buffers hold at most, far from all the server would send.
    EXPECT_LT(server.firstTook(), qint64{2} << 20);
}

}  // namespace
