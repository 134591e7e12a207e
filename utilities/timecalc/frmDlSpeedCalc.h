#pragma once

#include "platform/forms/CommandBars.h"
#include "platform/forms/Skin.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class RunningCopy;
class StatusBar;
}  // namespace platform

namespace timecalc {

// The build's launch token: the first field of the launch line must be exactly this.
QString LaunchToken();

// What the window needs from outside, passed in so tests can stand in for each.
struct frmDlSpeedCalcServices {
    QStringList arguments;              // default: the program's own
    QString appFolder;                  // default: appPath()
    std::function<void()> exitProcess;  // default: GetExitCurrentProcessX
    int runningCopyTimeoutMs = 2000;
};

// The transfer-time calculator's only window.
class frmDlSpeedCalc : public QWidget {
    Q_OBJECT
public:
    explicit frmDlSpeedCalc(frmDlSpeedCalcServices services = {}, QWidget* parent = nullptr);
    ~frmDlSpeedCalc() override;

    // Controls.
    QPushButton* btnUnload = nullptr;
    QPushButton* PushButton1 = nullptr;
    QLineEdit* txtSpeed = nullptr;
    QLineEdit* txtSize = nullptr;
    QComboBox* cbSize = nullptr;
    QComboBox* cbSpeed = nullptr;
    platform::CommandBars CommandBars;
    platform::SkinFramework SkinFramework1;
    QLabel* lblFileSize = nullptr;
    QLabel* lblDlSpeed = nullptr;

    // Handlers.
    void Form_Load();
    void btnUnload_Click();
    void Form_QueryUnload();
    void Form_Unload();
    void txtSize_KeyPress(int& KeyAscii);
    void txtSpeed_KeyPress(int& KeyAscii);
    void txtSize_Change();
    void txtSpeed_Change();
    void cbSize_Click();
    void cbSpeed_Click();

    // Procedures.
    void CreateStatusBar();
    void SetResourceImages(const QString& path, const QString& ini);
    void CalcTime();

    // Form-level state.
    platform::StatusBar* StatusBar = nullptr;
    bool stopCalc = false;
    QString appFolder;
    QString serverFolder;
    QString styleName;
    QString helpFile;
    // False once the start has ended the program (a wrong token, another copy running).
    bool started() const { return m_started; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void setUpLook();
    void keyRule(QLineEdit* box, int& KeyAscii, const QString& procName);
    void changeRule(QLineEdit* box, const QString& procName);
    void fitResultPane();

    frmDlSpeedCalcServices m_services;
    std::unique_ptr<platform::RunningCopy> m_runningCopy;
    bool m_started = false;
    bool m_unloaded = false;
};

}  // namespace timecalc
