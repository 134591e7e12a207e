#include "platform/spooler/CupsSpooler.h"

#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace platform;

// The server as the test sets it; counts the requests made of it.
struct FakeServer {
    std::optional<QStringList> printers = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    std::vector<CupsJob> active;
    bool down = false;
    bool jobLookupDown = false;
    std::map<int, CupsJob> history;  // what Get-Job-Attributes knows
    int activeRequests = 0;
    std::vector<int> jobRequests;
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
    std::optional<std::optional<CupsJob>> job(int id) override
    {
        m_s.jobRequests.push_back(id);
        if (m_s.down || m_s.jobLookupDown)
            return std::nullopt;
        const auto it = m_s.history.find(id);
        return it == m_s.history.end() ? std::optional<CupsJob>() : std::optional<CupsJob>(it->second);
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
    spooler.beginPoll();
    const auto listed = spooler.jobs(QStringLiteral("A"));
    ASSERT_EQ(ids(listed), (std::vector<std::uint32_t>{6, 5}));
    EXPECT_EQ(listed->at(1).PagesPrinted, 6u);
    EXPECT_EQ(listed->at(1).Status, JobStatus::Printed | JobStatus::Complete);
    EXPECT_EQ(server.jobRequests, std::vector<int>{5});

    spooler.beginPoll();
    EXPECT_EQ(ids(spooler.jobs(QStringLiteral("A"))), (std::vector<std::uint32_t>{6}));
    EXPECT_EQ(server.jobRequests, std::vector<int>{5});
}

TEST_F(CupsSpoolerTest, AJobTheServerForgotIsListedOnceMoreAsLastSeen)
{
    server.active = {job(5, "A", IppJobState::Processing, 2)};
    spooler.beginPoll();
    server.active.clear();
    spooler.beginPoll();
    const auto listed = spooler.jobs(QStringLiteral("A"));
    ASSERT_EQ(ids(listed), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(listed->front().Status, JobStatus::Printing);
    EXPECT_EQ(listed->front().PagesPrinted, 2u);
}

TEST_F(CupsSpoolerTest, AFailedRequestFailsEveryListingAndDeparturesWaitForTheNextPoll)
{
    server.active = {job(5, "A", IppJobState::Processing)};
    spooler.beginPoll();
    server.down = true;
    spooler.beginPoll();
    EXPECT_FALSE(spooler.jobs(QStringLiteral("A")).has_value());
    EXPECT_FALSE(spooler.jobs(QStringLiteral("B")).has_value());
    EXPECT_TRUE(spooler.printerNames().isEmpty());

    // Back, but the job is gone and its attributes cannot be had yet.
    server.down = false;
    server.active.clear();
    server.jobLookupDown = true;
    spooler.beginPoll();
    EXPECT_FALSE(spooler.jobs(QStringLiteral("A")).has_value());

    server.jobLookupDown = false;
    server.history[5] = job(5, "A", IppJobState::Completed, 4);
    spooler.beginPoll();
    const auto listed = spooler.jobs(QStringLiteral("A"));
    ASSERT_EQ(ids(listed), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(listed->front().PagesPrinted, 4u);
    EXPECT_EQ(server.jobRequests, (std::vector<int>{5, 5}));
}

}  // namespace
