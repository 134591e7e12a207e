#pragma once

#include "platform/win/Registry.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace platform {
class InstanceLock;
}

namespace sysinfo {

// The build's launch token, compared with the argument text less the blanks at its two ends.
QString LaunchToken();

// The registry value buffer, in bytes of the ANSI code page; a longer value counts as missing.
inline constexpr std::uint32_t kValueBufferBytes = 1024;

// What the form needs from outside, passed in so tests can stand in for each.
struct frmSIServices {
    std::function<QStringList()> arguments;                                      // default: the process's command line
    std::function<bool()> anotherCopyRunning;                                    // default: the program's instance lock
    std::function<bool(const QString& program)> startProgram;                    // default: started, not waited for
    std::function<void(const QString& text, const QString& title)> showMessage;  // default: a modal box, OK only
};

// The form that is never shown: loading it does the whole run, and the program ends after it.
class frmSI : public QWidget {
    Q_OBJECT
public:
    explicit frmSI(frmSIServices services = {}, QWidget* parent = nullptr);
    ~frmSI() override;

    void Form_Load();
    void LaunchSystemInfo();
    // True when the value was read. A REG_SZ value sets text; a value of another type leaves it.
    bool GetRegValue(platform::HKEY root, const QString& subKey, const QString& valueName, QString& text);

    // True when the checks let the run go on to the lookup.
    bool launched() const { return m_launched; }

private:
    void startSystemInformation(const QString& program);

    frmSIServices m_services;
    std::unique_ptr<platform::InstanceLock> m_instanceLock;
    bool m_launched = false;
};

}  // namespace sysinfo
