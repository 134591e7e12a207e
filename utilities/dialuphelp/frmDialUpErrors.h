#pragma once

#include "platform/forms/Skin.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace common {
class Trap;
}
namespace platform {
class RunningCopy;
class UpDown;
}  // namespace platform

namespace dialuphelp {

// The build's launch token: the first field of the launch line must be exactly this.
QString LaunchToken();

// What the window needs from outside, passed in so tests can stand in for each.
struct frmDialUpErrorsServices {
    std::optional<QStringList> arguments;  // default: the application's
    QString appFolder;                     // default: appPath()
    std::function<void()> endProgram;      // a start check failed: end at once, no window
    std::function<void()> exitProcess;     // the window unloads: GetExitCurrentProcessX
};

// The dial-up error guide's only window: a code box with its spin control, and the
// explanation of the code below it.
class frmDialUpErrors : public QWidget {
    Q_OBJECT
public:
    explicit frmDialUpErrors(frmDialUpErrorsServices services = {}, QWidget* parent = nullptr);
    ~frmDialUpErrors() override;

    // Controls.
    QPushButton* btnUnload = nullptr;
    QLineEdit* txtCode = nullptr;
    platform::UpDown* UpDown1 = nullptr;
    QPlainTextEdit* txtDescription = nullptr;
    platform::SkinFramework SkinFramework1;
    QLabel* lblCode = nullptr;

    // Handlers.
    void Form_Load();
    void btnUnload_Click();
    void txtCode_Change();
    void Form_Unload();

    // Shows the explanation of the code box's text, or empties the box and returns the focus.
    void FindError();

    // Start-up state; the window keeps none of its own beyond it.
    QString appFolder;
    QString ServerFolder;
    QString StyleName;
    // False when a start check ended the program.
    bool started() const { return m_started; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void setUpLook(common::Trap& trap);
    void endAtStart();

    frmDialUpErrorsServices m_services;
    std::unique_ptr<platform::RunningCopy> m_runningCopy;  // this copy, which later copies bring to the front
    bool m_started = false;
};

}  // namespace dialuphelp
