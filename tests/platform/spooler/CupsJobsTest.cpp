/*
 * Checks how a job described by the print server becomes a JobInfo2 record, and how the server's
 * configuration text is read for its job history setting. Tests fill a CupsJob by hand, convert it
 * with jobInfoOf at a fixed time in seconds and compare the fields that come out. The tables use
 * non-fatal expectations, so one wrong row does not hide the rows after it. The tests share no
 * state and can run in any order.
 */
#include "platform/spooler/CupsJobs.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
namespace S = JobStatus;

// The default processingAt of 1000 stands for a job that reached the printer; pass 0 for one that
// never did. The difference shows in the result: a cancelled job with no impressions gives Deleted
// with 1000, but no status at all with 0.
CupsJob job(int state, QStringList reasons = {}, int completed = 0, std::int64_t processingAt = 1000)
{
    CupsJob j;
    j.id = 7;
    j.printerUri = QStringLiteral("ipp://localhost/printers/Laser_1");
    j.state = state;
    j.reasons = std::move(reasons);
    j.impressionsCompleted = completed;
    j.processingAt = processingAt;
    return j;
}

TEST(CupsJobsTest, StatusBitsOfStatesAndReasons)
{
    const QStringList incoming{QStringLiteral("job-incoming")};
    const struct {
        CupsJob job;
        // Compared as a whole, so an extra bit fails a row just as a missing one does.
        std::uint32_t status;
    } cases[] = {
        {job(IppJobState::Held, incoming, 0, 0), S::Spooling},  // the server holds a job while it comes in
        {job(IppJobState::Pending, incoming, 0, 0), S::Spooling},
        {job(IppJobState::Pending, {}, 0, 0), 0},
        {job(IppJobState::Held, {QStringLiteral("job-hold-until-specified")}, 0, 0), S::Paused},
        {job(IppJobState::Processing, {QStringLiteral("job-printing")}), S::Printing},
        {job(IppJobState::Stopped), S::Error},
        {job(IppJobState::Completed, {}, 6), S::Printed | S::Complete},
        {job(IppJobState::Completed, {}, 0), S::Printed | S::Complete},  // a queue that reports no pages
        {job(IppJobState::Canceled, {}, 2), S::Deleted | S::Printed},
        {job(IppJobState::Canceled, {}, 0), S::Deleted},
        {job(IppJobState::Canceled, {}, 0, 0), 0},  // never reached the printer
        {job(IppJobState::Aborted, {}, 1), S::Error | S::Deleted | S::Printed},
        {job(IppJobState::Aborted, {}, 0, 0), 0},
        {job(0), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jobInfoOf(c.job, 2000).Status, c.status) << "state " << c.job.state;
}

TEST(CupsJobsTest, PagesAreTheServersCountOfEveryCopySoThatCopiesTimesPagesIsThatCount)
{
    const struct {
        std::optional<int> copies;
        int completed;  // as the server counted: every copy
        // Stays 1 whatever number was asked, because the page count already includes every copy:
        // two copies of three pages give 1 x 6, where 2 x 6 would count them twice. It is empty
        // only when the job names no copies.
        std::optional<std::int16_t> dmCopies;
        // Unsigned, so a count of -1 must come out as 0 rather than wrap to 4294967295.
        std::uint32_t pages;
    } cases[] = {
        {2, 6, 1, 6},  // two copies of three pages
        {2, 0, 1, 0},
        {2, 5, 1, 5},     // cut short inside a copy: what came out, no more
        {3, 7, 1, 7},     // the same, of three copies
        {10, 11, 1, 11},  // ten copies asked, the second cut short after its first page
        {std::nullopt, 4, std::nullopt, 4},
        {0, 4, 1, 4},
        {100000, 100000, 1, 100000},
        {1, -1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.completed);
        CupsJob j = job(IppJobState::Processing);
        j.copies = c.copies;
        j.impressionsCompleted = c.completed;
        const JobInfo2 info = jobInfoOf(j, 2000);
        EXPECT_EQ(info.dmCopies, c.dmCopies);
        EXPECT_EQ(info.PagesPrinted, c.pages);
        // The length a client declares is never believed: the total is what the server counted.
        EXPECT_EQ(info.TotalPages, c.pages);
    }
}

TEST(CupsJobsTest, NamesAndTimes)
{
    CupsJob j = job(IppJobState::Processing, {}, 0, 1797596997);
    j.host = QStringLiteral("192.168.1.20");
    j.name = QStringLiteral("doc3.pdf");
    j.createdAt = 1797596990;
    JobInfo2 info = jobInfoOf(j, 1797597000);
    EXPECT_EQ(info.JobId, 7u);
    EXPECT_EQ(info.pPrinterName, QStringLiteral("Laser_1"));
    EXPECT_EQ(info.pMachineName, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(info.pDocument, QStringLiteral("doc3.pdf"));
    EXPECT_EQ(info.Submitted, QDateTime(QDate(2026, 12, 18), QTime(12, 29, 50), Qt::UTC));
    // Equality of QDateTime compares the instant only, so the time spec needs its own check.
    EXPECT_EQ(info.Submitted.timeSpec(), Qt::UTC);
    // Milliseconds from processingAt to now while the job runs: 1797597000 - 1797596997 = 3 s.
    EXPECT_EQ(info.Time, 3000u);
    j.completedAt = 1797596998;
    // Once completedAt is set it replaces now as the end: 1 s, although now is 103 s after the
    // start.
    EXPECT_EQ(jobInfoOf(j, 1797597100).Time, 1000u);
    j.processingAt = 0;
    // Without a start there is no duration, even with an end time set.
    EXPECT_EQ(jobInfoOf(j, 1797597100).Time, 0u);

    EXPECT_EQ(printerNameOfUri(QStringLiteral("ipp://localhost/classes/Office")), QStringLiteral("Office"));
    EXPECT_EQ(printerNameOfUri(QStringLiteral("PDF")), QStringLiteral("PDF"));

    // The server writes an IPv6 client in brackets.
    const char* hosts[][2] = {{"[v1.fd00::2]", "fd00::2"}, {"[::1]", "::1"}, {"PC-07", "PC-07"}, {"[v1.", "[v1."}};
    // The brackets go together with a "v1." prefix, but "[v1." has no closing bracket and stays as
    // it is.
    for (const auto& h : hosts) {
        j.host = QString::fromLatin1(h[0]);
        EXPECT_EQ(jobInfoOf(j, 0).pMachineName, QString::fromLatin1(h[1])) << h[0];
    }
}

TEST(CupsJobsTest, TheServersConfigurationSaysWhetherItKeepsFinishedJobs)
{
    const struct {
        const char* configuration;
        // Empty means finished jobs are kept for a limited time, which callers must tell apart
        // from false: "30m" gives empty, while "0m" gives false.
        std::optional<bool> keeps;
    } cases[] = {
        {"", true},  // the server's default
        {"LogLevel warn\nPreserveJobHistory No\n", false},
        {"  preservejobhistory\tOFF\n", false},
        {"PreserveJobHistory false\n", false},
        {"PreserveJobHistory 0\n", false},
        {"PreserveJobHistory 0m\n", false},
        {"PreserveJobHistory Yes\n", true},
        {"PreserveJobHistory on\n", true},
        {"PreserveJobHistory 30m\n", std::nullopt},  // kept for a while only
        {"PreserveJobHistory 86400\n", std::nullopt},
        {"# PreserveJobHistory No\nPreserveJobHistory Yes\n", true},
        {"PreserveJobHistory No\nPreserveJobHistory Yes\n", true},  // the last one holds
        {"PreserveJobHistoryNo\nPreserveJobFiles No\n", true},
        {"PreserveJobHistory No extra\n", true},  // a line the server rejects
        {"PreserveJobHistory maybe\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration);
        EXPECT_EQ(keepsJobHistory(QByteArray(c.configuration)), c.keeps);
    }
}

}  // namespace
