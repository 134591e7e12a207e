// One connection's bytes as the slot takes them, block by block, without a socket.
#include "transfer/recvagent/UploadReception.h"

#include "common/ErrorLog.h"
#include "support/LogFolderTest.h"
#include "RecvTestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace {

using recvagent::BlockOutcome;
using recvtest::entries;
using recvtest::readFile;
using recvtest::writeFile;

// Runs the upload protocol, a header of size, comma, name and colon followed by the content,
// against plain byte arrays. A test makes a slot with slotIn, passes it blocks through feed, then
// checks the outcome, the files on disk and the log. Slots of one test share the table of names in
// use, which takeBlock reaches through the context and endTransfer gets directly, so both must be
// given the same table. A slot whose name is wanted again has to be ended first.
class UploadReception : public testsupport::LogFolderTest {
protected:
    void SetUp() override
    {
        LogFolderTest::SetUp();
        // Both folders end in a slash because the tests build paths by plain concatenation, such
        // as save + "f.txt".
        app = m_dir.path() + "/app/";
        save = m_dir.path() + "/save/";
        QDir().mkpath(app);
        QDir().mkpath(save);
        context.appFolder = app;
        context.ownFiles = {"RecvDir.dll", "ErrLog.vtxlog"};
        // The context keeps only a pointer, so the table has to live as long as the context; both
        // are members of the fixture.
        context.namesInUse = &names;
    }

    // Sets nothing but the folder. endTransfer empties SavePath again, so the tests take a new
    // slot for each upload instead of reusing an ended one.
    recvagent::TransferRecord slotIn(const QString& folder)
    {
        recvagent::TransferRecord slot;
        slot.SavePath = folder;
        return slot;
    }

    // Feeds the blocks in order; the outcome of the last one taken (reading stops at the end).
    BlockOutcome feed(recvagent::TransferRecord& slot, const std::vector<QByteArray>& blocks)
    {
        // Refusals reach the log only through this callback, under the fixed name
        // SckReceiveFile_DataArrival that later tests look for. A record with another subFunc was
        // therefore written by the code beneath.
        const recvagent::Failure failed = [](const platform::PlatformError& e) {
            common::WriteErrorLog(e.number(), e.source(), e.description(), "SckReceiveFile_DataArrival",
                                  "Form | frmFileReciver");
        };
        BlockOutcome outcome = BlockOutcome::Continue;
        for (const QByteArray& block : blocks) {
            outcome = recvagent::takeBlock(slot, block, context, failed);
            // Complete and Refused both end the reading, so blocks after them are never handed
            // over. With no blocks at all the result is Continue.
            if (outcome != BlockOutcome::Continue)
                break;
        }
        return outcome;
    }


    QString app;
    QString save;
    recvagent::NamesInUse names;
    recvagent::ReceptionContext context;
};

// Gives 256 + 6 + 256 = 518 bytes. Zero bytes, line ends and further colons and commas are among
// them, so content that was treated as text or searched again for separators would come out
// changed.
QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes + "\r\n:,::" + bytes;
}

TEST_F(UploadReception, StoresTheAnnouncedBytesHoweverTheyAreCut)
{
    const QByteArray content = everyByte();
    // The header "518,a,b.bin:" takes 12 bytes, so the first 40 bytes of the wire carry it and 28
    // bytes of content. The cut after 2 and then 3 bytes gives "51", "8,a" and the rest, splitting
    // both the size and the name.
    const QByteArray wire = QByteArray::number(content.size()) + ",a,b.bin:" + content;
    // One block; header and the first bytes together; the header split over several pieces; byte by byte.
    std::vector<std::vector<QByteArray>> cuts = {{wire},
                                                 {wire.left(40), wire.mid(40, 300), wire.mid(340)},
                                                 {wire.left(2), wire.mid(2, 3), wire.mid(5)}};
    std::vector<QByteArray> bytes;
    for (char c : wire)
        bytes.emplace_back(1, c);
    cuts.push_back(bytes);

    for (const auto& blocks : cuts) {
        auto slot = slotIn(save);
        EXPECT_EQ(feed(slot, blocks), BlockOutcome::Complete);
        EXPECT_EQ(readFile(save + "a,b.bin"), content);  // the name keeps its further comma
        EXPECT_EQ(slot.Received, content.size());
        // Ending the slot frees the name for the next round. The file is read once more afterwards
        // because ending must not remove a completed upload.
        recvagent::endTransfer(slot, names);
        EXPECT_EQ(readFile(save + "a,b.bin"), content);
        EXPECT_EQ(entries(save), QStringList{"a,b.bin"});
    }
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(UploadReception, CutsALastBlockThatCarriesTooMuch)
{
    auto slot = slotIn(save);
    // Three of the five announced bytes come with the header, so only "de" of the second block
    // still belongs to the file.
    EXPECT_EQ(feed(slot, {"5,f.txt:abc", "defgh"}), BlockOutcome::Complete);
    EXPECT_EQ(readFile(save + "f.txt"), "abcde");
    EXPECT_EQ(slot.Received, 5);
    // Nothing that still arrives is written.
    EXPECT_EQ(feed(slot, {"more"}), BlockOutcome::Complete);
    EXPECT_EQ(readFile(save + "f.txt"), "abcde");
}

TEST_F(UploadReception, KeepsOnlyTheLastPartOfTheName)
{
    const char* names_[] = {"sub/dir/one.txt", "..\\..\\one.txt", "/etc/one.txt", "../one.txt"};
    for (const char* name : names_) {
        // Without this, a file left by the previous round could pass for the result of this one.
        QFile::remove(save + "one.txt");
        auto slot = slotIn(save);
        EXPECT_EQ(feed(slot, {QByteArray("3,") + name + ":xyz"}), BlockOutcome::Complete) << name;
        EXPECT_EQ(readFile(save + "one.txt"), "xyz") << name;
        recvagent::endTransfer(slot, names);
    }
    EXPECT_EQ(entries(save), QStringList{"one.txt"});
    // A name such as "../one.txt" that was followed would leave its file here, beside the two
    // folders.
    EXPECT_EQ(entries(m_dir.path()), (QStringList{"app", "save"}));
}

TEST_F(UploadReception, ReplacesALongerFileExactly)
{
    writeFile(save + "r.txt", QByteArray(10000, 'o'));
    auto slot = slotIn(save);
    // The old file has 10000 bytes and the new one 4; writing over it in place without cutting it
    // would leave a tail of the old content.
    EXPECT_EQ(feed(slot, {"4,r.txt:new!"}), BlockOutcome::Complete);
    EXPECT_EQ(readFile(save + "r.txt"), "new!");
}

TEST_F(UploadReception, CreatesAMissingSaveFolder)
{
    const QString deep = m_dir.path() + "/not/yet/there/";
    auto slot = slotIn(deep);
    EXPECT_EQ(feed(slot, {"2,x:hi"}), BlockOutcome::Complete);
    EXPECT_EQ(readFile(deep + "x"), "hi");
}

TEST_F(UploadReception, AnUnfinishedUploadLeavesTheEarlierFileAndNoTrace)
{
    writeFile(save + "keep.txt", "the earlier upload");
    auto slot = slotIn(save);
    // Only 7 of 100 bytes have come, so the slot stays open and the earlier file must still be
    // readable under its name.
    EXPECT_EQ(feed(slot, {"100,keep.txt:partial"}), BlockOutcome::Continue);
    EXPECT_EQ(entries(save).size(), 2);  // the earlier file and the unfinished one beside it
    EXPECT_EQ(readFile(save + "keep.txt"), "the earlier upload");
    recvagent::endTransfer(slot, names);
    EXPECT_EQ(entries(save), QStringList{"keep.txt"});
    EXPECT_EQ(readFile(save + "keep.txt"), "the earlier upload");
    EXPECT_FALSE(slot.FileNumber);
    EXPECT_EQ(slot.FileSize, 0);
    EXPECT_TRUE(slot.SavePath.isEmpty());
}

TEST_F(UploadReception, TheSecondUploadOfOneNameStoresNothing)
{
    auto first = slotIn(save);
    auto second = slotIn(save + "../save/");  // the same folder spelt another way
    EXPECT_EQ(feed(first, {"6,same:first"}), BlockOutcome::Continue);
    EXPECT_EQ(feed(second, {"6,same:second"}), BlockOutcome::Refused);
    // The refused slot is ended while the first still runs, which must neither release the first's
    // claim on the name nor touch its unfinished file.
    recvagent::endTransfer(second, names);
    // One byte is missing, so the first "!" completes the file and the second is dropped.
    EXPECT_EQ(feed(first, {"!!"}), BlockOutcome::Complete);
    recvagent::endTransfer(first, names);
    EXPECT_EQ(readFile(save + "same"), "first!");
    const auto logged = records();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged.at(0).subFunc, "SckReceiveFile_DataArrival");
    EXPECT_TRUE(logged.at(0).errDescription.contains("same"));

    // Once the first has ended, the name is free again.
    auto third = slotIn(save);
    EXPECT_EQ(feed(third, {"5,same:third"}), BlockOutcome::Complete);
    EXPECT_EQ(readFile(save + "same"), "third");
}

TEST_F(UploadReception, SizeZeroStoresAnEmptyFileAtOnce)
{
    auto slot = slotIn(save);
    // The header alone completes the upload; the bytes behind it are dropped without a record.
    EXPECT_EQ(feed(slot, {"0,empty:ignored bytes"}), BlockOutcome::Complete);
    EXPECT_EQ(readFile(save + "empty"), "");
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(UploadReception, RefusedHeadersStoreNothingAndLogOnce)
{
    struct Case {
        std::vector<QByteArray> blocks;
        const char* logged;
    };
    // Some cases sit just past a limit: 2147483648 is one more than the largest accepted size, and
    // 256 bytes one more than the longest name. In the last case the colon does arrive, but after
    // 4102 bytes, and the header is still refused as one that did not end.
    const std::vector<Case> cases = {
        {{"-5,neg:abc"}, "negative"},
        {{"2147483648,huge:abc"}, "beyond 2147483647"},
        {{"99999999999999999999999,huge:abc"}, "beyond 2147483647"},
        {{"abc,nan:abc"}, "no number"},
        {{",nosize:abc"}, "no number"},
        {{"12:no comma"}, "no size"},
        {{"12:x,late:abc"}, "no size"},
        {{"5:3,n.txt:abcde"}, "no size"},
        {{"3,:abc"}, "cannot be stored"},
        {{"3,dir/:abc"}, "cannot be stored"},
        {{"3,..:abc"}, "cannot be stored"},
        {{"3,a\tb:abc"}, "control character"},
        {{"3," + QByteArray(256, 'n') + ":abc"}, "255 bytes"},
        {{"3,.RecvAgent-abc.part:abc"}, "unfinished upload"},
        {{"3," + QByteArray(5000, 'n'), "more"}, "did not end"},
        {{"3,", QByteArray(4100, 'n') + ":abc"}, "did not end"},
    };
    int expected = 0;
    for (const Case& c : cases) {
        auto slot = slotIn(save);
        EXPECT_EQ(feed(slot, c.blocks), BlockOutcome::Refused) << c.logged;
        recvagent::endTransfer(slot, names);
        const auto logged = records();
        // The log grows through all the cases, so the count must rise by exactly one each time.
        // This is an assertion because last() needs a record to be there.
        ASSERT_EQ(logged.size(), ++expected) << c.logged;
        EXPECT_TRUE(logged.last().errDescription.contains(c.logged)) << logged.last().errDescription.toStdString();
    }
    EXPECT_TRUE(entries(save).isEmpty());
}

TEST_F(UploadReception, ALongNameWithinTheBoundIsStored)
{
    const QByteArray name(255, 'n');
    auto slot = slotIn(save);
    // This is the longest name accepted, and the colon opens the second block, so the name has to
    // be held until then.
    EXPECT_EQ(feed(slot, {"1," + name, ":z"}), BlockOutcome::Complete);
    EXPECT_EQ(readFile(save + QString::fromLatin1(name)), "z");
}

TEST_F(UploadReception, TheProgramsOwnFilesAreSafeInItsFolder)
{
    writeFile(app + "RecvDir.dll", "*b*/srv*e*");
    for (const char* name : {"RecvDir.dll", "ErrLog.vtxlog"}) {
        auto slot = slotIn(app);
        EXPECT_EQ(feed(slot, {QByteArray("1,") + name + ":x"}), BlockOutcome::Refused) << name;
        recvagent::endTransfer(slot, names);
    }
    EXPECT_EQ(readFile(app + "RecvDir.dll"), "*b*/srv*e*");
    // The same folder written another way is still the program's folder.
    auto slot = slotIn(m_dir.path() + "/save/../app/");
    // Comparing the folder's text with appFolder would miss this spelling.
    EXPECT_EQ(feed(slot, {"1,RecvDir.dll:x"}), BlockOutcome::Refused);
    // In any other folder those names are ordinary files.
    auto other = slotIn(save);
    EXPECT_EQ(feed(other, {"1,RecvDir.dll:x"}), BlockOutcome::Complete);
    EXPECT_EQ(readFile(save + "RecvDir.dll"), "x");
}

TEST_F(UploadReception, ALinkOfTheNameIsReplacedNotFollowed)
{
    const QString outside = m_dir.path() + "/outside.txt";
    writeFile(outside, "must stay");
    ASSERT_TRUE(QFile::link(outside, save + "link.txt"));
    auto slot = slotIn(save);
    EXPECT_EQ(feed(slot, {"3,link.txt:new"}), BlockOutcome::Complete);
    EXPECT_EQ(readFile(outside), "must stay");
    // Reading goes through a link, so the entry itself is checked too: it must have become a
    // regular file.
    EXPECT_FALSE(QFileInfo(save + "link.txt").isSymLink());
    EXPECT_EQ(readFile(save + "link.txt"), "new");
}

TEST_F(UploadReception, AFolderThatCannotBeMadeRefusesWithRecords)
{
    writeFile(m_dir.path() + "/blocker", "a file where a folder should be");
    auto slot = slotIn(m_dir.path() + "/blocker/sub/");
    EXPECT_EQ(feed(slot, {"2,f:ab"}), BlockOutcome::Refused);
    const auto logged = records();
    // The failed folder creation writes its own record first, then the refusal is reported through
    // the callback.
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged.at(0).subFunc, "MakeDirectory");
    EXPECT_EQ(logged.at(1).subFunc, "SckReceiveFile_DataArrival");
}

TEST_F(UploadReception, AFolderOfTheNameCannotBeReplaced)
{
    // The inner folder keeps "taken" from being empty, so it could not be removed by a plain rmdir
    // to make room.
    QDir().mkpath(save + "taken/inner");
    auto slot = slotIn(save);
    EXPECT_EQ(feed(slot, {"2,taken:ab"}), BlockOutcome::Refused);
    recvagent::endTransfer(slot, names);
    EXPECT_TRUE(QFileInfo(save + "taken/inner").isDir());
    // No unfinished file may stay behind beside the folder once the refused slot has ended.
    EXPECT_EQ(entries(save), QStringList{"taken"});
    EXPECT_EQ(records().size(), 1);
}

}  // namespace
