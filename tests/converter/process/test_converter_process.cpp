// The built converter as a process: one copy at a time, and a close from outside.
#include "support/LogReader.h"
#include "support/Eventually.h"
#include "support/ProcessSignals.h"
#include "support/ProcessTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <unistd.h>

namespace {

class ConverterProcess : public testsupport::ProcessTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProcessTest::SetUp());
        installProgram(QStringLiteral(CONVERTER_EXE), QStringLiteral("Rovu/Converter/DrevikDadirRovuDBConverter"));
        log = m_dir.filePath(QStringLiteral("Rovu/Converter/ErrLog.vtxlog"));
    }

    void start(QProcess& p) { ProcessTest::start(p, {}); }

    QString log;
};

}  // namespace

TEST_F(ConverterProcess, ASecondCopyEndsSilentlyAndTheFirstClosesOnSigterm)
{
    QProcess first;
    start(first);
    // Without style files the window's start-up writes its records: then it is up.
    ASSERT_TRUE(testsupport::eventually([&] { return QFileInfo(log).size() > 0; }, 15000));
    QTest::qWait(200);
    const qint64 logSize = QFileInfo(log).size();

    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(QFileInfo(log).size(), logSize);
    EXPECT_EQ(first.state(), QProcess::Running);

    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::catchesSignal(first.processId()); }, 15000));
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    // With the first gone, a new copy starts and stays.
    QProcess third;
    start(third);
    EXPECT_FALSE(third.waitForFinished(1500));
    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::catchesSignal(third.processId()); }, 15000));
    third.terminate();
    EXPECT_TRUE(third.waitForFinished(15000));
}

TEST_F(ConverterProcess, ALockThatCannotBeMadeIsNoOtherCopyTheWindowStaysWithOneRecord)
{
    // The lock's path is taken by a folder: no copy can make it, root included.
    const QString lockPath = m_runtime + QStringLiteral("/rovu-%1-DrevikDadirRovuDBConverter.lock").arg(::getuid());
    ASSERT_TRUE(QDir().mkpath(lockPath));
    QProcess p;
    start(p);
    EXPECT_FALSE(p.waitForFinished(2500));
    const auto records = testsupport::readErrorLog(log);
    const auto lockRecords = std::count_if(records.begin(), records.end(), [&](const testsupport::LogRecord& r) {
        return r.subFunc == QStringLiteral("Form_Load") && r.errDescription.contains(lockPath);
    });
    EXPECT_EQ(lockRecords, 1);
    ASSERT_TRUE(testsupport::eventually([&] { return testsupport::catchesSignal(p.processId()); }, 15000));
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(15000));
}
