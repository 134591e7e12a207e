#pragma once
// A window manager (openbox) on a private X server, for tests of the frames it draws round the
// programs' windows, and the X tools' answers about those windows.
#include "support/Eventually.h"
#include "support/PrivateXServer.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

namespace testsupport {

// What an X tool prints about the display, or an empty text when it fails.
inline QString x11Output(const PrivateXServer& x, const QString& tool, const QStringList& arguments)
{
    QString printed;
    x.run(tool, arguments, &printed);
    return printed;
}

// The first visible window of the process `pid`; empty while it shows none.
inline QString visibleWindowOf(const PrivateXServer& x, qint64 pid)
{
    return x11Output(x, QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                      QString::number(pid)})
        .split(u'\n', Qt::SkipEmptyParts)
        .value(0);
}

class PrivateWindowManager {
public:
    // Starts the manager on `x`; waitUntilReady() says when it manages windows.
    explicit PrivateWindowManager(const PrivateXServer& x)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.display());
        m_wm.setProcessEnvironment(env);
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        // The manager says it is ready by running its start-up command.
        m_wm.start(QStringLiteral("openbox"),
                   {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("touch ") + ready()});
    }
    ~PrivateWindowManager()
    {
        m_wm.terminate();
        m_wm.waitForFinished(10000);
    }
    PrivateWindowManager(const PrivateWindowManager&) = delete;
    PrivateWindowManager& operator=(const PrivateWindowManager&) = delete;

    // False, said on standard error, when the manager did not start.
    bool waitUntilReady() const
    {
        if (eventually([&] { return QFileInfo::exists(ready()); }, 20000))
            return true;
        std::fprintf(stderr, "openbox did not start\n");
        return false;
    }

private:
    QString ready() const { return m_dir.filePath(QStringLiteral("ready")); }

    QTemporaryDir m_dir;
    QProcess m_wm;
};

}  // namespace testsupport
