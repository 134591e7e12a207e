/*
 * Runs a demo script within a time limit and reports how it ended, what it printed and whether it
 * left processes running. A DemoRoot supplies the folders and the environment, and runDemo hands
 * that environment to bash. The order in runDemo matters: the process group is probed for
 * survivors first, then killed, and the output is read last.
 */
#include "DemoRun.h"

#include "support/Eventually.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <utility>
#include <unistd.h>

namespace demotest {

// Only the runtime folder is made here; the demo and config folders are merely named. Its mode is
// set explicitly because mkpath leaves it to the umask.
DemoRoot::DemoRoot(QString demoName) : m_demoName(std::move(demoName))
{
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    m_valid = m_dir.isValid() && QDir().mkpath(runtime) &&
              QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QProcessEnvironment DemoRoot::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these the demo cannot open its windows on the display of whoever runs the tests.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("ROVU_DEMO_BUILD"), QStringLiteral(ROVU_BUILD_DIR));
    env.insert(QStringLiteral("ROVU_DEMO_DIR"), demoFolder());
    env.insert(QStringLiteral("ROVU_NEWS_DEMO_BUILD"), QStringLiteral(ROVU_NEWS_DEMO_BUILD));
    env.insert(QStringLiteral("ROVU_NEWS_DEMO_PORT"), QStringLiteral("0"));
    env.insert(QStringLiteral("ROVU_JOBS"), QStringLiteral(ROVU_DEMO_JOBS));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    return env;
}

DemoRun runDemo(const DemoRoot& root, const QString& program, const QStringList& arguments, int limitSeconds)
{
    QProcess process;
    process.setProcessEnvironment(root.environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child before bash starts and makes the child's pid the group id, which the kill
    // calls below rely on.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QStringLiteral("bash"), QStringList{QStringLiteral(ROVU_TOOLS_DIR "/run.sh"), program} + arguments);
    DemoRun run;
    if (!process.waitForStarted(30000)) {
        run.output = process.errorString();
        return run;
    }
    // Taken while the process runs: QProcess reports 0 after the end, and kill with group 0 would
    // hit the test's own group.
    const auto group = static_cast<pid_t>(process.processId());
    run.finished = process.waitForFinished(limitSeconds * 1000);
    // Once the demo has ended, its group holds no process more, whatever it ended with.
    if (run.finished)
        run.leftBehind = !testsupport::eventually([&] { return ::kill(-group, 0) != 0; }, 3000);
    ::kill(-group, SIGKILL);
    // After the kill, this reaps bash and gathers what it had printed up to then.
    if (!run.finished)
        process.waitForFinished(30000);
    run.output = QString::fromUtf8(process.readAll());
    run.exitCode = run.finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

}  // namespace demotest
