#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QTimer;

namespace platform {
class InstanceLock;
}

namespace vtxstartup {

// The build's launch token: the whole argument text must be exactly this.
QString LaunchToken();

// The sentence the strip shows with `seconds` still to wait.
QString CountdownText(std::uint8_t seconds);

// What the strip needs from outside, passed in so tests can stand in for each.
struct frmMainServices {
    std::function<QStringList()> arguments;    // default: the process's command line
    std::function<bool()> anotherCopyRunning;  // default: the program's instance lock
    std::function<void()> endProgram;          // ends the process at once, exit code 0
    std::function<QRect()> primaryScreen;      // default: the primary screen's geometry
    std::function<std::int32_t(const QString& directory, const QString& file, const QString& parameters,
                               std::int32_t showCmd)>
        shellRun;       // default: common::ShellRun
    QString appFolder;  // default: appPath()
    int tickMs = 0;     // default: one second
};

// The strip at the top of the screen that counts down and then starts the server program.
class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(frmMainServices services = {}, QWidget* parent = nullptr);
    ~frmMain() override;

    // Controls.
    QLabel* lbl1 = nullptr;
    QTimer* Timer1 = nullptr;

    // Handlers.
    void Form_Initialize();
    void Form_Load();
    void Form_Resize();
    void Timer1_Timer();

    std::int32_t SetTopMostWindow(QWidget* hWnd, bool topMost);

    // Form-level state.
    std::uint8_t countDown = 0;
    QString appFolder;

    // True once the program has ended: at a start check, or when the strip was unloaded.
    bool ended() const { return m_ended; }

signals:
    void unloaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    bool startChecksPass();
    void showLabelText(const QString& text);

    frmMainServices m_services;
    std::unique_ptr<platform::InstanceLock> m_instanceLock;
    bool m_ended = false;
};

}  // namespace vtxstartup
