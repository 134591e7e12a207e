#include "common/Trap.h"

#include "common/ErrorLog.h"
#include "support/LogReader.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/LogFolderTest.h"
#include "support/SmallTmpfs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>

namespace {

class TrapTest : public testsupport::LogFolderTest {
protected:
    [[noreturn]] static void fail()
    {
        throw platform::PlatformError(53, QStringLiteral("DAO"), QStringLiteral("File not found"));
    }

    common::Trap m_trap{QStringLiteral("btnOk_Click"), QStringLiteral("Form | frmMain")};
};

TEST_F(TrapTest, AFailingStepWritesOneRecordAndTheNextStepRuns)
{
    int ran = 0;
    EXPECT_FALSE(m_trap.step([] { fail(); }));
    EXPECT_TRUE(m_trap.step([&] { ++ran; }));
    EXPECT_FALSE(m_trap.step([] { throw std::runtime_error("out of memory"); }));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(m_trap.failures(), 2);

    const auto r = records();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].errNum, QStringLiteral("53"));
    EXPECT_EQ(r[0].errSource, QStringLiteral("DAO"));
    EXPECT_EQ(r[0].errDescription, QStringLiteral("File not found"));
    EXPECT_EQ(r[0].subFunc, QStringLiteral("btnOk_Click"));
    EXPECT_EQ(r[0].className, QStringLiteral("Form | frmMain"));
    EXPECT_EQ(r[1].errNum, QString::number(platform::errnum::Fail));
    EXPECT_EQ(r[1].errDescription, QStringLiteral("out of memory"));
}

// A step retried while its fault stands: recorded when the fault first appears, when it changes
// and when it comes back after a success; every failure still counts.
TEST_F(TrapTest, AStandingFaultIsRecordedOnceUntilItChangesOrPasses)
{
    common::StandingFault standing;
    const auto failWith = [](const char* why) {
        return [why] { throw platform::PlatformError(75, QStringLiteral("s"), QString::fromLatin1(why)); };
    };
    EXPECT_FALSE(m_trap.step(standing, failWith("busy")));
    EXPECT_FALSE(m_trap.step(standing, failWith("busy")));
    EXPECT_FALSE(m_trap.step(standing, failWith("gone")));
    EXPECT_FALSE(m_trap.step(standing, failWith("gone")));
    EXPECT_TRUE(m_trap.step(standing, [] {}));
    EXPECT_FALSE(m_trap.step(standing, failWith("gone")));
    EXPECT_EQ(m_trap.failures(), 5);
    QStringList written;
    for (const auto& r : records())
        written << r.errDescription;
    EXPECT_EQ(written, (QStringList{"busy", "gone", "gone"}));
}

TEST_F(TrapTest, TestsThatThrow)
{
    // testOrPass: a failing test counts as passed, the guarded step runs.
    EXPECT_TRUE(m_trap.testOrPass([]() -> bool { fail(); }));
    EXPECT_FALSE(m_trap.testOrPass([] { return false; }));
    // test: only a test that really passed counts.
    EXPECT_FALSE(m_trap.test([]() -> bool { fail(); }));
    EXPECT_FALSE(m_trap.test([] { return false; }));
    EXPECT_TRUE(m_trap.test([] { return true; }));
    EXPECT_EQ(records().size(), 2);
}

// Only the trap makes permits, so a step that destroys data cannot follow testOrPass.
static_assert(!std::is_default_constructible_v<common::DestroyPermit>);
static_assert(!std::is_constructible_v<common::DestroyPermit, bool>);

TEST_F(TrapTest, APermitOnlyForATestThatReallyPassed)
{
    EXPECT_FALSE(m_trap.confirm([]() -> bool { fail(); }).has_value());
    EXPECT_FALSE(m_trap.confirm([] { return false; }).has_value());
    EXPECT_TRUE(m_trap.confirm([] { return true; }).has_value());
    EXPECT_EQ(records().size(), 1);
}

TEST_F(TrapTest, TheHookRunsBeforeTheRecord)
{
    qsizetype recordsSeenByHook = -1;
    m_trap.setBeforeRecord([&] { recordsSeenByHook = records().size(); });
    m_trap.step([] { fail(); });
    EXPECT_EQ(recordsSeenByHook, 0);
    EXPECT_EQ(records().size(), 1);
}

// A full disk: a record it has no room for leaves no part of itself in the log, and the trap
// writes it once the room is back, once.
TEST(TrapOnAFullDisk, ARecordWithoutRoomLeavesNoPartBehindAndIsWrittenOnceThereIsRoom)
{
    testsupport::SmallTmpfs disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no disk of the test's own: " << disk.failure().toStdString();
    common::setLogFolder(disk.path() + u'/');
    const QString log = common::logFilePath();
    {
        // Everything the disk holds, but for what the log has taken so far.
        common::WriteErrorLog(1, QStringLiteral("first"), QStringLiteral("written"), QStringLiteral("a"),
                              QStringLiteral("Module | m"));
        QFile filler(disk.path() + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        filler.close();

        // The log's last page fills; the record after it has no room.
        common::Trap trap(QStringLiteral("RecoverWaitTable"), QStringLiteral("Form | frmMain"));
        int written = 1;
        bool full = false;
        for (int i = 0; i < 40 && !full; ++i) {
            const qint64 before = QFileInfo(log).size();
            trap.step([] { throw platform::PlatformError(61, QStringLiteral("Disk"), QStringLiteral("Disk full")); });
            full = QFileInfo(log).size() == before;
            written += full ? 0 : 1;
        }
        ASSERT_TRUE(full) << "the disk never ran out of room";
        const qint64 size = QFileInfo(log).size();
        EXPECT_EQ(testsupport::readErrorLog(log).size(), written);
        trap.writeHeldRecords();
        EXPECT_EQ(QFileInfo(log).size(), size);  // still no room: still held

        ASSERT_TRUE(QFile::remove(disk.path() + QStringLiteral("/filler")));
        trap.writeHeldRecords();
        trap.writeHeldRecords();
        const auto records = testsupport::readErrorLog(log);
        ASSERT_EQ(records.size(), written + 1);
        EXPECT_EQ(records.last().subFunc, QStringLiteral("RecoverWaitTable"));
        EXPECT_EQ(records.last().errDescription, QStringLiteral("Disk full"));
    }
    common::setLogFolder(QString());
}

}  // namespace
