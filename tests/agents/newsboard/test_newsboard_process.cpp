// The built program as a process: its launch token, one copy at a time and the end signal.
#include "support/Eventually.h"
#include "support/RuntimeFolderTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString Token = QStringLiteral(NEWSBOARD_TOKEN);

class NewsBoardProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        exe = dir.path() + QStringLiteral("/NewsBoard");
        ASSERT_TRUE(QFile::copy(QStringLiteral(NEWSBOARD_EXE), exe));
        signal = dir.path() + QStringLiteral("/BoardEnd.dll");
        QDir().mkpath(dir.path() + QStringLiteral("/run"));
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path() + QStringLiteral("/run"));
    }
    void TearDown() override
    {
        for (QProcess* p : started) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }

    QProcess& start(const QStringList& arguments)
    {
        auto* p = new QProcess;
        started.append(p);
        p->setProcessEnvironment(env);
        p->start(exe, arguments);
        EXPECT_TRUE(p->waitForStarted(10000));
        return *p;
    }
    static void expectEndsWithZero(QProcess& p, int withinMs)
    {
        ASSERT_TRUE(p.waitForFinished(withinMs));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
    }
    void touchSignal() { ASSERT_TRUE(QFile(signal).open(QIODevice::WriteOnly)); }

    QTemporaryDir dir;
    QString exe;
    QString signal;
    QProcessEnvironment env;
    QList<QProcess*> started;
};

TEST_F(NewsBoardProcess, AWrongTokenEndsAtOnceAndTouchesNothing)
{
    touchSignal();
    const QStringList launches[] = {
        {},
        {Token.toLower()},
        {Token.left(Token.size() - 1)},
        {u' ' + Token},
        {QStringLiteral("x"), Token},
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
    const QString lock = testsupport::blockLock(dir.path() + QStringLiteral("/run"), QStringLiteral("VTXLastNews"));
    // The window takes a leftover end signal when it is made.
    touchSignal();
    QProcess& p = start({Token});
    ASSERT_TRUE(testsupport::eventually([&] { return !QFile::exists(signal); }, 10000));
    EXPECT_EQ(p.state(), QProcess::Running);

    touchSignal();
    expectEndsWithZero(p, 5000);
    const QString told = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(told.count(lock), 1) << told.toStdString();
}

}  // namespace
