#pragma once
// A private X server (Xvfb) of the test's own, for tests that need what a real display does: key
// events through XTEST, a window manager's frames. The test's process draws on it through xcb.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <initializer_list>

namespace testsupport {

// True when every tool is on the PATH; names the first missing one on standard error.
inline bool toolsInstalled(std::initializer_list<const char*> tools)
{
    for (const char* tool : tools) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is not installed (tools/setup.sh installs it)\n", tool);
            return false;
        }
    }
    return true;
}

class PrivateXServer {
public:
    // Starts Xvfb on a free display with one screen of `geometry` ("1280x800x24") and makes it
    // this process's display; display() stays empty when it did not start.
    explicit PrivateXServer(const QString& geometry)
    {
        m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        // The server writes the display it took to standard output.
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      geometry, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        while (!number.contains('\n') && m_xvfb.waitForReadyRead(20000))
            number += m_xvfb.readAllStandardOutput();
        if (!number.contains('\n')) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return;
        }
        m_display = u':' + QString::fromLatin1(number.trimmed());
        qputenv("DISPLAY", m_display.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    ~PrivateXServer()
    {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(10000);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const QString& display() const { return m_display; }

    // Runs an X tool on this display; false when it fails. What it printed goes to `printed`.
    bool run(const QString& tool, const QStringList& arguments, QString* printed = nullptr) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(tool, arguments);
        if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return false;
        if (printed)
            *printed = QString::fromLocal8Bit(p.readAllStandardOutput());
        return true;
    }

private:
    QProcess m_xvfb;
    QString m_display;
};

}  // namespace testsupport
