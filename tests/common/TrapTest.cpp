#include "common/Trap.h"

#include "common/ErrorLog.h"
#include "support/LogReader.h"

#include <QTemporaryDir>

#include "support/LogFolderTest.h"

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

}  // namespace
