// The built program as a process: its launch line, one copy at a time and the start it makes.
#include "support/RuntimeFolderTest.h"
#include "support/ProcessTest.h"
#include "support/StandIn.h"
#include "support/Eventually.h"
#include "support/NamedPipe.h"

#include "platform/win/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The program runs as a child, so a test sees just its exit, its standard error and the record
// file written by the program named in the registry. SetUp prepares a launch that succeeds; each
// test then spoils the one thing it is about.
class SysInfoProcess : public testsupport::ProcessTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base's SetUp returns from that function alone; this wrapper stops
        // the derived one too.
        ASSERT_NO_FATAL_FAILURE(ProcessTest::SetUp());
        // It keeps no log: the built program runs where it is.
        m_exe = QStringLiteral(SYSINFO_EXE);
        record = m_dir.filePath(QStringLiteral("record.txt"));
        const QString program = m_dir.filePath(QStringLiteral("System Tools/msinfo"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(program).absolutePath()));
        ASSERT_TRUE(testsupport::writeStandIn(program, record));
        registry = m_dir.filePath(QStringLiteral("hklm.reg"));
        writeRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\n\"PATH\"=\"" +
                      QFile::encodeName(program) + "\"\n");
        // The child gets the path, not the content, so a test may still rewrite or replace the
        // file before its start.
        m_env.insert(QStringLiteral("ROVU_REGISTRY_FILE"), registry);
    }

    void writeRegistry(const QByteArray& keys)
    {
        QFile f(registry);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("REGEDIT4\n\n" + keys);
    }

    QString record, registry;
};

const QString kToken = QStringLiteral(SYSINFO_TOKEN);

}  // namespace

TEST_F(SysInfoProcess, WithItsTokenItStartsThePathOfTheRegistryAndEnds)
{
    // No argument, another letter case, a tab in front: each ends with exit code 0 just as a good
    // launch does, so the record alone tells them apart. They come before the good launch because
    // that one leaves a record behind.
    for (const QStringList& wrong : QList<QStringList>{{}, {kToken.toUpper()}, {u'\t' + kToken}}) {
        QProcess p;
        start(p, wrong);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0);
    }
    // The started program is a process of its own and could write its record after the first has
    // ended; this leaves it time before the absence is believed.
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(record));

    QProcess p;
    start(p, {u' ' + kToken + u' '});
    ASSERT_TRUE(p.waitForFinished(10000));
    // The exit code has a meaning only after a normal exit, so both are checked.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(testsupport::waitForRecord(record).isEmpty());
}

TEST_F(SysInfoProcess, ASecondCopyEndsWithoutStartingAnything)
{
    // This test holds the lock a running copy would hold.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime));
    // The lock must have the name the program asks for and lie in the runtime folder set above. It
    // is held until the test ends, so the child meets it.
    platform::InstanceLock running(QStringLiteral("SysInfo"));
    ASSERT_TRUE(running.acquired());

    QProcess p;
    start(p, {kToken});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(record));
}

TEST_F(SysInfoProcess, NothingFoundTheMessageWaitsForOk)
{
    // The export keeps its heading and loses its keys, so neither value is found.
    writeRegistry("");
    QProcess p;
    start(p, {kToken});
    EXPECT_FALSE(p.waitForFinished(1500));  // held by the modal box
    // Nobody answers the box, so the process is killed and then waited for, before its QProcess
    // goes out of scope.
    p.kill();
    p.waitForFinished(10000);
}

TEST_F(SysInfoProcess, ARegistryFileThatIsNoPlainFileIsToldAndNotWaitedOn)
{
    ASSERT_TRUE(QFile::remove(registry));
    // Opening a pipe for reading blocks until someone opens it for writing, so a program that
    // opened this path unchecked would hang.
    const testsupport::NamedPipe pipe(registry);
    ASSERT_TRUE(pipe.made());
    QProcess p;
    start(p, {kToken});
    // Told before the box that nothing was found; a program held in the pipe's open tells nothing.
    QString told;
    EXPECT_TRUE(testsupport::eventually(
        [&] {
            // A read returns just what came since the last one, and the line may arrive in pieces,
            // so the text is gathered over the polls.
            told += QString::fromLocal8Bit(p.readAllStandardError());
            return told.contains(registry) && told.contains(QStringLiteral("no regular file"));
        },
        5000))
        << told.toStdString();
    EXPECT_FALSE(pipe.released());
    p.kill();
    p.waitForFinished(10000);
    EXPECT_FALSE(QFile::exists(record));
}

TEST_F(SysInfoProcess, ALockThatCannotBeMadeIsNoOtherCopyAndIsToldOnTheStandardError)
{
    // The lock's path is blocked before the start. The program then counts itself as the first
    // copy and goes on to start the registry's path.
    const QString lock = testsupport::blockLock(m_runtime, QStringLiteral("SysInfo"));
    QProcess p;
    start(p, {kToken});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(testsupport::waitForRecord(record).isEmpty());
    const QString told = QString::fromLocal8Bit(p.readAllStandardError());
    // Told exactly once, with the path of the lock.
    EXPECT_EQ(told.count(lock), 1) << told.toStdString();
}
