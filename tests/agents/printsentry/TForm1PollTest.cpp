/*
 * Steps the form's poll by hand against a scripted spooler and compares the rows and the counts
 * file with what should be there. Most tests follow one path: put a job, poll so that the form
 * sees it, remove the job, and poll again so that its pages are added under the client's name. A
 * job that is removed before a poll has seen it would leave nothing to count. The other fixtures
 * cover a printer list that fails at creation and the last polls made when the end signal is
 * found. What creation depends on must be set before create().
 */
#include "FormFixture.h"

#include "support/NamedPipe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

using testsupport::FormFixture;
namespace S = platform::JobStatus;

// The order in the form's printer list is PDF, then Laser, and the test with one id on both
// printers depends on it.
const QString PDF = QStringLiteral("PDF");
const QString Laser = QStringLiteral("Laser");

class TForm1PollTest : public FormFixture {
protected:
    void SetUp() override
    {
        // The base fixture must be ready before create() builds the form on it.
        FormFixture::SetUp();
        create();
    }
};

TEST_F(TForm1PollTest, EmptyQueuesWriteNothing)
{
    poll(3);
    EXPECT_TRUE(form->lv1.empty());
    EXPECT_TRUE(form->allJobIds().isEmpty());
    // The file is made by the first count, not by polling, so its absence is used throughout as
    // proof that nothing was counted.
    EXPECT_FALSE(QFileInfo::exists(countsPath()));
    EXPECT_EQ(spooler.polls(), 3);
}

TEST_F(TForm1PollTest, AJobIsCountedInThePollThatNoLongerListsIt)
{
    spooler.putJob(PDF, job(1, QStringLiteral("\\\\PC-07"), S::Printing, 3, 0, 2));
    // Two polls with the job present make one row and no count: being listed again is not a new
    // job.
    poll(2);
    ASSERT_EQ(rowIds(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(form->lv1[0].status, QStringLiteral("PRINTING "));
    EXPECT_FALSE(QFileInfo::exists(countsPath()));

    spooler.removeJob(PDF, 1);
    poll();
    // 3 pages in 2 copies make 6, and the client's leading backslashes are not part of the key.
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-07=6\r\n"));
    EXPECT_TRUE(form->lv1.empty());
    // The row went with the count, so later polls find nothing to add and the value stays at 6.
    poll(3);
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-07=6\r\n"));
}

TEST_F(TForm1PollTest, PagesAreCopiesTimesTheLargerCountAtLeastOne)
{
    // The three cases in turn: no pages and 0 copies still count as 1; the larger of 2 and 5 times
    // 3 copies gives 15; a job without a copy count is taken as one copy, so 4 pages stay 4.
    spooler.putJob(PDF, job(1, QStringLiteral("A"), S::Printed, 0, 0, 0));
    spooler.putJob(PDF, job(2, QStringLiteral("B"), S::Printed, 2, 5, 3));
    spooler.putJob(PDF, job(3, QStringLiteral("C"), S::Printed, 4, 0, std::nullopt));
    poll();
    for (std::uint32_t id : {1, 2, 3})
        spooler.removeJob(PDF, id);
    poll();
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nA=1\r\nB=15\r\nC=4\r\n"));
}

TEST_F(TForm1PollTest, AJobLastSeenWithoutStatusIsDroppedUncounted)
{
    spooler.putJob(PDF, job(1, QStringLiteral("PC-07"), 0, 5));
    poll();
    // A job without status does get a row; the missing status matters only when the job is gone.
    ASSERT_EQ(form->lv1.size(), 1u);
    spooler.removeJob(PDF, 1);
    poll();
    EXPECT_TRUE(form->lv1.empty());
    EXPECT_FALSE(QFileInfo::exists(countsPath()));
}

TEST_F(TForm1PollTest, JobIdsMatchWholeEntriesOnly)
{
    // The ids are chosen so that one is the tail of the other. A search for "2" in a joined list
    // of ids would find it in "12" and take job 2 for still queued.
    spooler.putJob(PDF, job(2, QStringLiteral("PC-02"), S::Printing));
    spooler.putJob(PDF, job(12, QStringLiteral("PC-12"), S::Printing));
    poll();
    spooler.removeJob(PDF, 2);
    poll();
    EXPECT_EQ(form->allJobIds(), QSet<std::uint32_t>{12});
    EXPECT_EQ(rowIds(), QStringList{QStringLiteral("12")});
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-02=1\r\n"));
}

TEST_F(TForm1PollTest, FinishedRowsSideBySideAreAllCountedInOnePoll)
{
    for (std::uint32_t id : {1, 2, 3, 4})
        spooler.putJob(PDF, job(id, QStringLiteral("PC-0%1").arg(id), S::Printing));
    poll();
    // Rows 2 and 3 are neighbours. A loop that removes a row and then steps on would skip the one
    // that moved into its place and leave job 3 for a later poll.
    spooler.removeJob(PDF, 2);
    spooler.removeJob(PDF, 3);
    poll();
    EXPECT_EQ(rowIds(), (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-02=1\r\nPC-03=1\r\n"));
}

TEST_F(TForm1PollTest, MachineNameFormsCountForOneClient)
{
    // Backslashes, slashes and surrounding blanks must all reduce to PC-07. Three jobs of 2 pages
    // then add up to 6 on one line, where separate keys would give three lines.
    const QString names[] = {QStringLiteral("\\\\PC-07"), QStringLiteral("//PC-07"), QStringLiteral(" PC-07 ")};
    for (std::uint32_t id = 0; id < 3; ++id)
        spooler.putJob(PDF, job(id + 1, names[id], S::Printing, 2));
    poll();
    for (std::uint32_t id = 1; id <= 3; ++id)
        spooler.removeJob(PDF, id);
    poll();
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-07=6\r\n"));
}

TEST_F(TForm1PollTest, TheSameIdOnTwoPrintersIsOneRowFinishedWhenNeitherListsIt)
{
    // Rows are keyed by job id alone, so the printer listed later overwrites the machine and pages
    // of the earlier one.
    spooler.putJob(PDF, job(5, QStringLiteral("PC-A"), S::Printing, 1));
    spooler.putJob(Laser, job(5, QStringLiteral("PC-B"), S::Printing, 4));
    poll();
    ASSERT_EQ(form->lv1.size(), 1u);
    EXPECT_EQ(form->lv1[0].Caption, QStringLiteral("PC-B"));  // Laser comes later in the list
    EXPECT_EQ(form->allJobIds(), QSet<std::uint32_t>{5});

    // Laser still lists id 5, so the job is not finished and no count is written.
    spooler.removeJob(PDF, 5);
    poll();
    EXPECT_EQ(form->lv1.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(countsPath()));
    spooler.removeJob(Laser, 5);
    poll();
    EXPECT_TRUE(form->lv1.empty());
    // The count comes from the surviving row: 4 pages for PC-B, and nothing for PC-A.
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-B=4\r\n"));
}

TEST_F(TForm1PollTest, AFailedListingKeepsItsPrintersRowsAndCountsNothingTwice)
{
    spooler.putJob(PDF, job(7, QStringLiteral("PC-07"), S::Printing, 2));
    spooler.putJob(Laser, job(8, QStringLiteral("PC-08"), S::Printing, 3));
    poll();

    // PDF cannot be listed while its job ends; Laser's job ends too and is counted.
    spooler.setListingFails(PDF, true);
    spooler.removeJob(PDF, 7);
    spooler.removeJob(Laser, 8);
    poll(3);
    // A failed listing says nothing about its jobs, so row 7 stays. Job 8 is counted once in the
    // first of the three polls.
    EXPECT_EQ(rowIds(), QStringList{QStringLiteral("7")});
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-08=3\r\n"));

    spooler.setListingFails(PDF, false);
    poll(3);
    EXPECT_TRUE(form->lv1.empty());
    // The first listing that works again shows job 7 gone and counts its 2 pages. The new client
    // goes behind the existing line.
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-08=3\r\nPC-07=2\r\n"));

    // A job still queued when its printer fails, and back: never counted while queued.
    spooler.putJob(PDF, job(9, QStringLiteral("PC-09"), S::Printing));
    poll();
    spooler.setListingFails(PDF, true);
    poll(2);
    spooler.setListingFails(PDF, false);
    poll(2);
    EXPECT_EQ(rowIds(), QStringList{QStringLiteral("9")});
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-08=3\r\nPC-07=2\r\n"));
}

TEST_F(TForm1PollTest, AJobThatCannotBeCountedWaitsAndTheOthersAreCounted)
{
    // A value that is no number cannot be added to. It must be left as it stands, not replaced by
    // a fresh count.
    putCounts("[pjc]\r\nPC-01=abc\r\n");
    spooler.putJob(PDF, job(1, QStringLiteral("PC-01"), S::Printing));
    spooler.putJob(PDF, job(2, QStringLiteral("PC-02"), S::Printing));
    poll();
    spooler.removeJob(PDF, 1);
    spooler.removeJob(PDF, 2);
    poll(3);
    EXPECT_EQ(rowIds(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-01=abc\r\nPC-02=1\r\n"));
    EXPECT_EQ(records().size(), 1);  // recorded once, not once a poll

    // With a number in place the waiting row is counted at the next poll, 5 + 1 = 6, and the job
    // already counted for PC-02 is not added again.
    putCounts("[pjc]\r\nPC-01=5\r\nPC-02=1\r\n");
    poll();
    EXPECT_TRUE(form->lv1.empty());
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-01=6\r\nPC-02=1\r\n"));
}

TEST_F(TForm1PollTest, AnUnwritableCountsFileKeepsTheRowsUntilItCanBeWritten)
{
    // A folder at the file's path makes it unwritable even for root, which file permissions would
    // not.
    ASSERT_TRUE(QDir().mkdir(countsPath()));
    spooler.putJob(PDF, job(1, QStringLiteral("PC-01"), S::Printing, 2));
    poll();
    spooler.removeJob(PDF, 1);
    poll(2);
    EXPECT_EQ(rowIds(), QStringList{QStringLiteral("1")});
    ASSERT_TRUE(QDir().rmdir(countsPath()));
    poll(2);
    EXPECT_TRUE(form->lv1.empty());
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-01=2\r\n"));
}

// A named pipe in the counts file's place: the poll is not held in its open, the refusal is one
// record naming the file, and the job waits to be counted; an end file that is a pipe still ends it.
TEST_F(TForm1PollTest, ACountsFileThatIsNoPlainFileHoldsNothingUp)
{
    auto pipe = std::make_unique<testsupport::NamedPipe>(countsPath());
    ASSERT_TRUE(pipe->made());
    spooler.putJob(PDF, job(1, QStringLiteral("PC-01"), S::Printing, 2));
    poll();
    spooler.removeJob(PDF, 1);
    poll(3);
    // Opening a pipe can block until its other end is opened, which here would stop the polling.
    // The record checked below must come from a refusal, not from a wait that was cut short.
    EXPECT_FALSE(pipe->released()) << "the poll waited on the pipe";
    EXPECT_EQ(rowIds(), QStringList{QStringLiteral("1")});
    const auto logged = records();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].subFunc, QStringLiteral("Timer1Timer"));
    EXPECT_TRUE(logged[0].errDescription.contains(countsPath())) << logged[0].errDescription.toStdString();
    EXPECT_TRUE(logged[0].errDescription.contains(QStringLiteral("no regular file")))
        << logged[0].errDescription.toStdString();

    pipe.reset();
    // Ending the pipe object leaves its file in place, so it is removed here before the form can
    // make a plain one.
    ASSERT_TRUE(QFile::remove(countsPath()));
    poll();
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-01=2\r\n"));
    // An end file, even a pipe, is never opened: its presence is the signal.
    const testsupport::NamedPipe end(appFolder + QStringLiteral("SentryEnd.dll"));
    ASSERT_TRUE(end.made());
    form->tmrCheckForEndTimer();
    EXPECT_TRUE(form->endRequested());
    EXPECT_FALSE(QFileInfo::exists(appFolder + QStringLiteral("SentryEnd.dll")));
    EXPECT_FALSE(end.released());
}

TEST_F(TForm1PollTest, AClientKnownByAddressIsCountedUnderItsNameOnceLookedUp)
{
    reverseNames.insert(QStringLiteral("192.168.1.20"), QStringLiteral("PC-20"));
    // SetUp has already created a form. It is created again so that the new one starts with the
    // reverse name in place.
    create();
    spooler.putJob(PDF, job(1, QStringLiteral("\\\\192.168.1.20"), S::Printing, 2));
    poll();
    spooler.removeJob(PDF, 1);
    const QDeadlineTimer deadline(10000);
    // The lookup runs beside the polls, so how many are needed is not fixed. The row waits for its
    // name, and the loop ends with the row or after 10 seconds.
    while (!form->lv1.empty() && !deadline.hasExpired()) {
        poll();
        QThread::msleep(2);
    }
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-20=2\r\n"));
}

TEST_F(TForm1PollTest, APrinterAddedAfterStartIsPolledAfterTheOthersAndItsJobsCountedOnce)
{
    const QString later = QStringLiteral("Later");
    // Putting a job on a printer the spooler does not know yet adds that printer, after the form
    // has taken its list.
    spooler.putJob(later, job(1, QStringLiteral("PC-01"), S::Printing, 3, 0, 2));
    spooler.addPrinter(QStringLiteral("pdf"));  // a known printer in another case is not polled twice
    poll();
    EXPECT_EQ(form->printers(), (QStringList{PDF, Laser, later}));
    ASSERT_EQ(rowIds(), QStringList{QStringLiteral("1")});

    spooler.removeJob(later, 1);
    poll(3);
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-01=6\r\n"));
    EXPECT_EQ(form->printers(), (QStringList{PDF, Laser, later}));
}

TEST_F(TForm1PollTest, JobsLeftAtTheEndAreNotCounted)
{
    spooler.putJob(PDF, job(1, QStringLiteral("PC-01"), S::Printing));
    poll();
    // Destroying the form without an end signal makes no last count. The job was still queued, so
    // its pages are not known to be printed.
    form.reset();
    EXPECT_FALSE(QFileInfo::exists(countsPath()));
}

// Has no SetUp of its own, because the listing must be made to fail before create() takes the
// printer list.
class TForm1PrinterListTest : public FormFixture {};

TEST_F(TForm1PrinterListTest, AnEmptyPrinterListIsTakenAgainEveryFewSeconds)
{
    spooler.setPrinterListFails(true);
    create();
    EXPECT_TRUE(form->printers().isEmpty());
    spooler.putJob(PDF, job(1, QStringLiteral("PC-01"), S::Printing));
    poll();
    // Tests both sides of the limit: at 4999 ms the list taken at creation still stands, and one
    // more millisecond brings the second listing. With no printers known, the spooler's jobs are
    // not polled at all.
    clock.advanceMs(4999);
    poll();
    EXPECT_EQ(spooler.printerListings(), 1);
    EXPECT_EQ(spooler.polls(), 0);
    clock.advanceMs(1);
    poll();
    EXPECT_EQ(spooler.printerListings(), 2);

    spooler.setPrinterListFails(false);
    clock.advanceMs(5000);
    poll();
    EXPECT_EQ(form->printers(), (QStringList{PDF, Laser}));
    EXPECT_EQ(rowIds(), QStringList{QStringLiteral("1")});
    // Once printers are known the retry stops: a minute later the number of listings is still 3.
    clock.advanceMs(60000);
    poll();
    EXPECT_EQ(spooler.printerListings(), 3);
}

}  // namespace

class TForm1EndTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // Set before create() so that the form can look up the address in the first test.
        reverseNames.insert(QStringLiteral("192.168.1.20"), QStringLiteral("PC-20"));
        create();
    }
};

TEST_F(TForm1EndTest, TheEndSignalCountsTheJobsThatLeftSinceTheLastPollAlsoOneWhoseClientIsStillLookedUp)
{
    spooler.putJob(PDF, job(4, QStringLiteral("PC-07"), S::Printing, 3));
    spooler.putJob(PDF, job(5, QStringLiteral("192.168.1.20"), S::Printing, 2));
    spooler.putJob(Laser, job(6, QStringLiteral("PC-08"), S::Printing, 1));
    poll();
    // Both jobs leave after the form's last ordinary poll, so their counts can come only from the
    // polls that the end check makes itself.
    spooler.removeJob(PDF, 4);
    spooler.removeJob(PDF, 5);
    QFile end(appFolder + QStringLiteral("SentryEnd.dll"));
    ASSERT_TRUE(end.open(QIODevice::WriteOnly));
    end.close();
    form->tmrCheckForEndTimer();
    EXPECT_TRUE(form->endRequested());
    // Job 5 is counted under PC-20 and not under its address, so the end waited for the lookup.
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-07=3\r\nPC-20=2\r\n"));
    EXPECT_EQ(rowIds(), QStringList{QStringLiteral("6")});  // still queued: not counted
}

// A folder at the end signal's name is no signal: the program goes on, and the log says why, once.
TEST_F(TForm1EndTest, AFolderNamedAsTheEndSignalDoesNotEndItAndIsRecordedOnce)
{
    const QString end = appFolder + QStringLiteral("SentryEnd.dll");
    ASSERT_TRUE(QDir().mkdir(end));
    // Three ticks with one record expected: the folder stays where it is, and repeating the
    // message at each tick would fill the log.
    for (int tick = 0; tick < 3; ++tick)
        form->tmrCheckForEndTimer();
    EXPECT_FALSE(form->endRequested());
    const auto logged = records();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].subFunc, QStringLiteral("tmrCheckForEndTimer"));
    EXPECT_TRUE(logged[0].errDescription.startsWith(end + QStringLiteral(" is a folder")))
        << logged[0].errDescription.toStdString();
}

// A server that lists its queues but never gives the rest of the answer (it refuses the finished
// jobs to this user, say): the end still comes, a bounded number of polls past the time.
TEST_F(TForm1EndTest, ASpoolerWhoseAnswerNeverComesStillLetsTheProgramEnd)
{
    spooler.putJob(PDF, job(4, QStringLiteral("PC-07"), S::Printing, 3));
    poll();
    // The answer would come only after a million polls, and each takes no time, so the end cannot
    // depend on getting it.
    spooler.answerSlowly(1'000'000, 0);
    const int pollsBefore = spooler.polls();
    QFile end(appFolder + QStringLiteral("SentryEnd.dll"));
    ASSERT_TRUE(end.open(QIODevice::WriteOnly));
    end.close();
    form->tmrCheckForEndTimer();
    EXPECT_TRUE(form->endRequested());
    // Polls without any delay could run up a huge number within a time limit, so their number must
    // be bounded too.
    EXPECT_LT(spooler.polls() - pollsBefore, 1000);
}

TEST_F(TForm1EndTest, OnALoadedMachineTheLastPollsGoOnUntilTheSpoolerHasAnsweredHoweverLongItTakes)
{
    spooler.putJob(PDF, job(4, QStringLiteral("PC-07"), S::Printing, 3));
    poll();
    // Each poll takes 0.6 s: the bound of the last polls has passed before the third has the answer.
    spooler.answerSlowly(3, 600);
    spooler.removeJob(PDF, 4);
    QFile end(appFolder + QStringLiteral("SentryEnd.dll"));
    ASSERT_TRUE(end.open(QIODevice::WriteOnly));
    end.close();
    form->tmrCheckForEndTimer();
    EXPECT_TRUE(form->endRequested());
    // Job 4 left before the end signal, and its 3 pages show that the form did not give up before
    // the third poll, about 1.8 seconds in.
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-07=3\r\n"));
    EXPECT_TRUE(rowIds().isEmpty());
}
