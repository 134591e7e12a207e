// Every program with a window, as built, loads Qt's Persian translation at its start: the
// translation file is mapped into the running process.
#include "support/Eventually.h"
#include "WindowPrograms.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Starts every listed program from its own copied folder and searches its memory map under /proc
// for Qt's Persian translation file. All of them are started first, so their start-up times
// overlap, and are then polled in turn and killed at the end. They share one environment, with the
// offscreen platform and a runtime folder inside the test's temporary folder. The started
// processes are kept in the same order as the programs, so one index serves both lists.
struct Program {
    const char* exe;
    QStringList arguments;
};

bool mapsTranslation(const QProcess& p)
{
    // A process that has already ended has no mappings to read, so the answer is then false and
    // not an error.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/qtbase_fa.qm");
}

TEST(PersianWindowsProcess, EveryProgramWithAWindowLoadsQtsPersianTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString runtime = dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    const QString sendLine = sendAgentLineToNowhere(dir.path());
    ASSERT_FALSE(sendLine.isEmpty());
    const std::vector<Program> programs = {
        {CONVERTER_EXE, {}},
        {SENDAGENT_EXE, {sendLine}},
        {NEWSBOARD_EXE, {QStringLiteral(ROVU_NEWSBOARD_TOKEN)}},
        {DIALUPHELP_EXE, {QStringLiteral(ROVU_DIALUPHELP_TOKEN)}},
        {TIMECALC_EXE, {QStringLiteral(ROVU_TIMECALC_TOKEN)}},
        {VTXSTARTUP_EXE, {QStringLiteral(ROVU_VTXSTARTUP_TOKEN)}},
    };

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Declared after dir and so destroyed before it: when a failed ASSERT returns early, the
    // QProcess destructors kill the programs before their folders are removed. The pointers are
    // needed because a QProcess can be neither copied nor moved.
    std::vector<std::unique_ptr<QProcess>> started;
    for (const Program& program : programs) {
        // Each runs from a folder of its own, where whatever it writes stays inside the test's folder.
        const QString name = QFileInfo(QString::fromUtf8(program.exe)).fileName();
        const QString folder = dir.filePath(name + QStringLiteral("-folder"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Resource")));
        const QString exe = folder + u'/' + name;
        // QFile::copy carries the permissions over, so the copy can be executed. It refuses to
        // overwrite, so two programs with the same file name would stop the test here.
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(program.exe), exe));
        auto& p = started.emplace_back(std::make_unique<QProcess>());
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(folder);
        p->start(exe, program.arguments);
        ASSERT_TRUE(p->waitForStarted(10000)) << name.toStdString();
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(programs[i].exe);
        QProcess& p = *started[i];
        // Watching the state too ends the wait as soon as a program exits, instead of using up the
        // 20 seconds; the next two checks then show which of the two happened.
        EXPECT_TRUE(testsupport::eventually([&] { return p.state() != QProcess::Running || mapsTranslation(p); }, 20000));
        EXPECT_EQ(p.state(), QProcess::Running);  // it did not end before it could be seen
        EXPECT_TRUE(mapsTranslation(p));
    }
    for (auto& p : started) {
        p->kill();
        p->waitForFinished(10000);
    }
}

}  // namespace
