// The built program as a process: its launch token, one copy at a time and the end signal.
#include "support/Eventually.h"
#include "support/RuntimeFolderTest.h"
#include "support/ProcessTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString Token = QStringLiteral(NEWSBOARD_TOKEN);

class NewsBoardProcess : public testsupport::ProcessTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProcessTest::SetUp());
        installProgram(QStringLiteral(NEWSBOARD_EXE), QStringLiteral("NewsBoard"));
        signal = m_dir.path() + QStringLiteral("/BoardEnd.dll");
    }

    static void expectEndsWithZero(QProcess& p, int withinMs)
    {
        ASSERT_TRUE(p.waitForFinished(withinMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
    void touchSignal() { ASSERT_TRUE(QFile(signal).open(QIODevice::WriteOnly)); }

    QString signal;
};

TEST_F(NewsBoardProcess, AWrongTokenEndsAtOnceAndTouchesNothing)
{
    touchSignal();
    const QStringList launches[] = {
        {}, {Token.toLower()}, {Token.left(Token.size() - 1)}, {u' ' + Token}, {QStringLiteral("x"), Token},
    };
    for (const QStringList& arguments : launches) {
        SCOPED_TRACE(arguments.join(u'|').toStdString());
        expectEndsWithZero(start(arguments), 10000);
        EXPECT_TRUE(QFile::exists(signal));
    }
    // No lock was left taken: a start with the right token runs (and takes the leftover signal).
    QFile::remove(signal);
    QProcess& right = start({Token});
    EXPECT_FALSE(right.waitForFinished(1500));
}

TEST_F(NewsBoardProcess, OneCopyAtATimeAndTheEndSignalEndsItWithinASecond)
{
    touchSignal();
    QProcess& first = start({Token, QStringLiteral("more"), QStringLiteral("args")});
    EXPECT_FALSE(first.waitForFinished(1500));
    // The leftover signal is taken at start-up; the program keeps running.
    EXPECT_FALSE(QFile::exists(signal));

    QProcess& second = start({Token});
    expectEndsWithZero(second, 10000);
    EXPECT_EQ(first.state(), QProcess::Running);

    touchSignal();
    QElapsedTimer elapsed;
    elapsed.start();
    expectEndsWithZero(first, 5000);
    EXPECT_LT(elapsed.elapsed(), 2500);
    EXPECT_FALSE(QFile::exists(signal));

    QProcess& third = start({Token});
    EXPECT_FALSE(third.waitForFinished(1500));
}

TEST_F(NewsBoardProcess, ALockThatCannotBeMadeIsNoOtherCopyAndIsToldOnTheStandardError)
{
    const QString lock = testsupport::blockLock(m_runtime, QStringLiteral("VTXLastNews"));
    // The window takes a leftover end signal when it is made.
    touchSignal();
    // Not forwarded: the test reads what the program tells on its standard error.
    QProcess p;
    start(p, {Token});
    ASSERT_TRUE(testsupport::eventually([&] { return !QFile::exists(signal); }, 10000));
    EXPECT_EQ(p.state(), QProcess::Running);

    touchSignal();
    expectEndsWithZero(p, 5000);
    const QString told = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(told.count(lock), 1) << told.toStdString();
}

}  // namespace
