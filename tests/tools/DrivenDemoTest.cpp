// The README's demos without a display: each window demo, run by tools/run.sh on a virtual
// display, does its job through its window, shows its result and ends with its exit code.
#include "DemoRun.h"

#include "converter/core/frmMainTexts.h"
#include "utilities/sysinfo/frmSITexts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct Demo {
    QString program;
    QStringList arguments;
    int exitCode;
    QString shows;  // a pattern of what the demo prints of its window once the result shows
    int limitSeconds;
};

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
    const demotest::DemoRoot root;
    ASSERT_TRUE(root.isValid());
    const QString demoFolder = root.demoFolder();
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (const Demo& demo : demos) {
        const int checksBefore = result->total_part_count();
        SCOPED_TRACE((QStringList{demo.program} + demo.arguments).join(u' ').toStdString());
        const QString shot = QDir(demoFolder).filePath(demo.program + QStringLiteral(".png"));
        QFile::remove(shot);
        const demotest::DemoRun run = demotest::runDemo(root, demo.program, demo.arguments, demo.limitSeconds);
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
