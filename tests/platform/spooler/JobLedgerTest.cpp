#include "platform/spooler/JobLedger.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using Phase = JobLedger::Phase;

CupsJob job(int id, std::int64_t createdAt = 0)
{
    CupsJob j;
    j.id = id;
    j.printerUri = QStringLiteral("ipp://localhost/printers/A");
    j.createdAt = createdAt;
    return j;
}

CupsPageRecord record(int id, std::int64_t writtenAt, std::int64_t offset, const char* printer = "A")
{
    CupsPageRecord r;
    r.jobId = id;
    r.printerName = QString::fromLatin1(printer);
    r.writtenAt = writtenAt;
    r.offset = offset;
    return r;
}

// Job 5 began at 100 and was billed from its record at offset 10; a restart handed id 5 out again
// at 200, a job not yet billed.
TEST(JobLedgerTest, APageRecordIsTheJobsOfItsIdThatBeganLastBeforeItAndHoldsNoOtherRecord)
{
    JobLedger ledger;
    JobLedger::Entry& before = ledger.open(job(5, 100), 100, 0);
    JobLedger::finish(before);
    JobLedger::takeRecord(before, record(5, 150, 10), 150);
    JobLedger::bill(before, 1000);
    JobLedger::Entry& after = ledger.open(job(5, 200), 200, 50);

    const struct {
        const char* name;
        CupsPageRecord record;
        const JobLedger::Entry* owner;
    } cases[] = {
        {"its own record read again", record(5, 150, 10), &before},
        {"written before either began", record(5, 90, 5), nullptr},
        {"another record between the two: not the billed job's, which holds one", record(5, 160, 20), nullptr},
        {"written after the second began", record(5, 210, 60), &after},
        {"on another queue", record(5, 210, 60, "B"), nullptr},
        {"of another id", record(6, 210, 60), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ledger.ownerOf(c.record), c.owner);
    }
}

TEST(JobLedgerTest, AJobWhoseBeginningIsNotKnownByTheServersClockOwnsTheRecordsWrittenAfterTheLogPlaceItWasMetAt)
{
    JobLedger ledger;
    JobLedger::Entry& entry = ledger.open(job(7), 0, 400);
    EXPECT_EQ(ledger.ownerOf(record(7, 999, 399)), nullptr);
    EXPECT_EQ(ledger.ownerOf(record(7, 1, 400)), &entry);
    JobLedger::Entry& unread = ledger.open(job(8), 0, -1);  // met before the log was first read
    EXPECT_EQ(ledger.ownerOf(record(8, 999, 0)), nullptr);
    unread.logFrom = 0;
    EXPECT_EQ(ledger.ownerOf(record(8, 999, 0)), &unread);
}

TEST(JobLedgerTest, AListedJobIsTheEntryOfItsCreationTimeOrTheOneMetByItsEventsSinceItsCreation)
{
    JobLedger ledger;
    JobLedger::Entry& old = ledger.open(job(5, 100), 100, 0);
    JobLedger::finish(old);
    JobLedger::bill(old, 1000);
    EXPECT_EQ(ledger.ofJob(5, 100), &old);
    EXPECT_EQ(ledger.live(5), nullptr);
    EXPECT_EQ(ledger.ofJob(5, 200), nullptr);  // another job of that id

    JobLedger::Entry& byEvents = ledger.open(job(5), 201, 0);  // its first event, a moment after its creation
    EXPECT_EQ(ledger.ofJob(5, 200), &byEvents);
    EXPECT_EQ(ledger.ofJob(5, 300), nullptr);  // created after that event: not the job it told of
    EXPECT_EQ(ledger.live(5), &byEvents);
    EXPECT_EQ(ledger.latest(5), &byEvents);
}

TEST(JobLedgerTest, AJobPrintedAgainIsBilledOnlyWhatItPrintsFromThenOn)
{
    JobLedger ledger;
    JobLedger::Entry& entry = ledger.open(job(5, 100), 100, 0);
    entry.job.impressionsCompleted = 3;
    JobLedger::finish(entry);
    EXPECT_TRUE(ledger.settling());
    JobLedger::bill(entry, 1000);
    EXPECT_FALSE(ledger.settling());
    JobLedger::reopen(entry);
    EXPECT_EQ(entry.phase, Phase::Waiting);
    EXPECT_EQ(entry.billedBefore, 3);
    EXPECT_EQ(ledger.live(5), &entry);
    // Settled entries are forgotten when asked; a live one never is.
    ledger.forget([](const JobLedger::Entry&) { return true; });
    EXPECT_EQ(ledger.live(5), &entry);
    JobLedger::finish(entry);
    JobLedger::bill(entry, 2000);
    ledger.forget([](const JobLedger::Entry&) { return true; });
    EXPECT_EQ(ledger.latest(5), nullptr);
}

CupsPageRecord namedRecord(std::int64_t writtenAt, std::int64_t offset, const char* client, const char* name)
{
    CupsPageRecord r = record(5, writtenAt, offset);
    r.billingToSides = QByteArray("- ") + client + ' ' + name + " - -";
    return r;
}

// Job 5 "a.ps" of PC-1 began at 100 and was lost with a crash; the restarted server handed id 5 to
// "b.ps" of PC-2 at 200. A record at offset 30, of neither as far as they tell, was billed alone.
TEST(JobLedgerTest, ARecordOfAnIdHandedOutAgainIsTheJobsThatItNamesAndWasWrittenInItsTime)
{
    JobLedger ledger;
    CupsJob lostJob = job(5, 100);
    lostJob.name = QStringLiteral("a.ps");
    lostJob.host = QStringLiteral("PC-1");
    JobLedger::Entry& lost = ledger.open(lostJob, 100, 0);
    JobLedger::lose(lost, 200);
    CupsJob nextJob = job(5, 200);
    nextJob.name = QStringLiteral("b.ps");
    nextJob.host = QStringLiteral("PC-2");
    JobLedger::Entry& next = ledger.open(nextJob, 200, 0);
    JobLedger::Entry& alone = ledger.open(job(5), 150, 30);
    JobLedger::takeRecord(alone, namedRecord(150, 30, "PC-3", "c.ps"), 150);
    JobLedger::finish(alone);
    JobLedger::bill(alone, 1000);

    const struct {
        const char* name;
        CupsPageRecord record;
        const JobLedger::Entry* owner;
    } cases[] = {
        {"the record billed alone, read again", namedRecord(150, 30, "PC-3", "c.ps"), &alone},
        {"the lost job's, written before the id's next job began", namedRecord(160, 40, "PC-1", "a.ps"), &lost},
        {"its name, another client", namedRecord(160, 40, "PC-9", "a.ps"), nullptr},
        {"another name, before the next job began", namedRecord(160, 40, "PC-2", "b.ps"), nullptr},
        {"its name, written once the id named another job", namedRecord(210, 50, "PC-1", "a.ps"), nullptr},
        {"the next job's", namedRecord(210, 50, "PC-2", "b.ps"), &next},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ledger.ownerOf(c.record), c.owner);
    }
    // The one followed now is the job still waiting, and the latest is the one that began last.
    EXPECT_EQ(ledger.live(5), &next);
    EXPECT_EQ(ledger.latest(5), &next);
}

TEST(JobLedgerTest, ARecordTakenIsThatJobsAloneThoughAJobMetLaterBeganAsLate)
{
    JobLedger ledger;
    JobLedger::Entry& taker = ledger.open(job(6), 299, 0);
    const CupsPageRecord r = record(6, 300, 70);
    JobLedger::takeRecord(taker, r, 300);
    JobLedger::finish(taker);
    JobLedger::bill(taker, 1000);
    // Its end, told once more by a late event, taken for another job of that id.
    ledger.open(job(6), 299, 0);
    EXPECT_EQ(ledger.ownerOf(r), &taker);
}

}  // namespace
