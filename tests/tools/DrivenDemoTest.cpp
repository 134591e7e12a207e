// The README's demos without a display: each window demo, run by tools/run.sh on a virtual
// display, does its job through its window, shows its result and ends with its exit code.
#include "converter/core/frmMainTexts.h"
#include "utilities/sysinfo/frmSITexts.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

struct Demo {
    QString program;
    QStringList arguments;
    int exitCode;
    QString shows;  // a pattern of what the demo prints of its window once the result shows
    int limitSeconds;
};

// The programs are the test build's own; the demo folder, NewsBoard's build for its stand-in,
// the programs' locks and the file dialog's remembered folders are the test's, so that nothing
// is shared with a user's demo or programs, or with another run.
QProcessEnvironment demoEnvironment(const QString& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("ROVU_DEMO_BUILD"), QStringLiteral(ROVU_BUILD_DIR));
    env.insert(QStringLiteral("ROVU_DEMO_DIR"), root + QStringLiteral("/demo"));
    env.insert(QStringLiteral("ROVU_NEWS_DEMO_BUILD"), QStringLiteral(ROVU_NEWS_DEMO_BUILD));
    env.insert(QStringLiteral("ROVU_NEWS_DEMO_PORT"), QStringLiteral("0"));
    env.insert(QStringLiteral("ROVU_JOBS"), QStringLiteral(ROVU_DEMO_JOBS));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    return env;
}

struct DemoRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// The demo runs in a process group of its own, so that all of it (the virtual display, the
// program, a stand-in) is ended with it, also when it overruns its bound.
DemoRun runDemo(const Demo& demo, const QString& root)
{
    QProcess process;
    process.setProcessEnvironment(demoEnvironment(root));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QStringLiteral("bash"),
                  QStringList{QStringLiteral(ROVU_TOOLS_DIR "/run.sh"), demo.program} + demo.arguments);
    DemoRun run;
    if (!process.waitForStarted(30000)) {
        run.output = process.errorString();
        return run;
    }
    const qint64 group = process.processId();
    run.finished = process.waitForFinished(demo.limitSeconds * 1000);
    ::kill(static_cast<pid_t>(-group), SIGKILL);
    if (!run.finished)
        process.waitForFinished(30000);
    run.output = QString::fromUtf8(process.readAll());
    run.exitCode = run.finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

TEST(DrivenDemos, EachDoesItsJobThroughItsWindowAndEndsWithItsExitCode)
{
    const QString success = QRegularExpression::escape(converter::texts::Success.toString());
    const QString converted = QStringLiteral("Converter: progress 100, status: ") + success;
    // The converter's run again in the same folder, as a user repeats it, and a third time: its
    // file dialog is driven as a user drives it, whenever its name box takes the focus.
    const std::vector<Demo> demos = {
        {QStringLiteral("Converter"), {}, 0, converted, 240},
        {QStringLiteral("Converter"), {}, 0, converted, 240},
        {QStringLiteral("Converter"), {}, 0, converted, 240},
        // 700 MiB at 56 KiB/s: 12,800 seconds.
        {QStringLiteral("TimeCalc"),
         {},
         1,
         QStringLiteral("TimeCalc: 700 MB at 56 KBPS takes: 3 ساعت و 33 دقيقه و 20 ثانيه \\."),
         240},
        {QStringLiteral("DialupHelp"), {}, 1, QStringLiteral("DialupHelp: code 720: \\S"), 240},
        // All six items of the stand-in, the list loaded rather than waited for.
        {QStringLiteral("NewsBoard"), {}, 0, QStringLiteral("NewsBoard: 6\\. \\S.*https://"), 900},
        {QStringLiteral("VtxStartUp"),
         {},
         0,
         QStringLiteral("VtxStartUp: Drevik Dadir Rovu Will Be Run After 1 Seconds\n(.*\n)*Drevik Dadir Rovu "
                        "\\(demo stand-in\\) started at"),
         240},
        {QStringLiteral("SysInfo"),
         {QStringLiteral("missing")},
         0,
         QStringLiteral("SysInfo: .*: ") + QRegularExpression::escape(sysinfo::texts::Unavailable.toString()),
         240},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("runtime")));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString demoFolder = dir.filePath(QStringLiteral("demo"));
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (const Demo& demo : demos) {
        const int checksBefore = result->total_part_count();
        SCOPED_TRACE((QStringList{demo.program} + demo.arguments).join(u' ').toStdString());
        const QString shot = QDir(demoFolder).filePath(demo.program + QStringLiteral(".png"));
        QFile::remove(shot);
        const DemoRun run = runDemo(demo, dir.path());
        EXPECT_TRUE(run.finished) << "still running after " << demo.limitSeconds << " s";
        EXPECT_EQ(run.exitCode, demo.exitCode);
        EXPECT_TRUE(
            run.output.contains(QStringLiteral("%1 ended with exit code %2").arg(demo.program).arg(demo.exitCode)));
        EXPECT_TRUE(run.output.contains(QRegularExpression(demo.shows)))
            << "expected to show: " << demo.shows.toStdString();
        EXPECT_GT(QFileInfo(shot).size(), 0) << shot.toStdString();
        if (result->total_part_count() > checksBefore)
            std::fprintf(stderr, "%s\n", qPrintable(run.output));
    }
}

}  // namespace
