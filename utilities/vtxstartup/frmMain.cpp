/*
 * Shows a small frameless strip at the top centre of the primary screen and starts a countdown on
 * it. The constructor does all the start work: it fills in the services, sets a first log folder,
 * builds the controls, then checks that no other copy runs and that the launch line equals the
 * token. Only when both hold are the icon, the topmost flag, the countdown and the timer set up;
 * otherwise the program ends. Outside needs go through m_services, so a caller can replace them.
 */
#include "utilities/vtxstartup/frmMain.h"

#include "utilities/vtxstartup/frmMainLayout.h"
#include "utilities/vtxstartup/frmMainTexts.h"

#include "common/AppPath.h"
#include "common/ErrorLog.h"
#include "common/FormIcon.h"
#include "common/ModShell.h"
#include "common/Trap.h"
#include "platform/forms/Application.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/WindowFrame.h"
#include "platform/win/Paths.h"
#include "platform/win/SingleInstance.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace vtxstartup {
namespace {

const QString kClassLabel = texts::ClassLabel.toString();

void fillDefaults(frmMainServices& s)
{
    if (!s.arguments)
        s.arguments = [] { return QCoreApplication::arguments(); };
    // std::_Exit runs no destructors or exit handlers and need not flush streams, so every open
    // output stream is flushed first.
    if (!s.endProgram)
        s.endProgram = [] {
            std::fflush(nullptr);
            std::_Exit(0);
        };
    if (!s.primaryScreen)
        s.primaryScreen = [] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            return screen ? screen->geometry() : QRect();
        };
    if (!s.shellRun)
        s.shellRun = common::ShellRun;
    // Zero or a negative interval counts as not given.
    if (s.tickMs <= 0)
        s.tickMs = layout::TickMs;
}

}  // namespace

QString LaunchToken()
{
    return QStringLiteral(ROVU_VTXSTARTUP_TOKEN);
}

frmMain::frmMain(frmMainServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    fillDefaults(m_services);
    // Set here and not in fillDefaults because it keeps the lock in a member, which holds it for
    // the window's lifetime. When the caller supplies its own check, m_instanceLock stays null,
    // and Form_Load tests for that.
    if (!m_services.anotherCopyRunning)
        m_services.anotherCopyRunning = [this] {
            m_instanceLock = std::make_unique<platform::InstanceLock>(texts::InstanceName.toString());
            // A lock that cannot be made is no other copy: the server is started all the same.
            return m_instanceLock->heldElsewhere();
        };
    common::setLogTool(texts::ToolLabel.toString());
    // Until the folder is known a record goes where the designed relative path leads.
    common::setLogFolder(texts::LogSubfolder.toString() + platform::PathSeparator);
    Form_Initialize();
    createControls();
    Form_Load();
}

frmMain::~frmMain() = default;

void frmMain::createControls()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(texts::Caption.toString());
    setFixedSize(layout::Strip);
    setAutoFillBackground(true);
    QPalette strip = palette();
    strip.setColor(QPalette::Window, layout::StripColour);
    setPalette(strip);

    lbl1 = new QLabel(texts::DesignLabel.toString(), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setGeometry(layout::lbl1);
    lbl1->setAlignment(Qt::AlignCenter);
    lbl1->setAttribute(Qt::WA_TranslucentBackground);
    lbl1->setFont(platform::tahomaFont(layout::LabelFontPixels, true));
    QPalette text = lbl1->palette();
    text.setColor(QPalette::WindowText, layout::TextColour);
    lbl1->setPalette(text);

    // Runs from the moment the strip is loaded.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Only the interval is set here; Form_Load starts the timer after the checks, so a refused
    // start never ticks.
    Timer1->setInterval(m_services.tickMs);
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
}

void frmMain::Form_Initialize()
{
    common::Trap trap(QStringLiteral("Form_Initialize"), kClassLabel);
    // No frame, no title bar, no taskbar button.
    trap.step([&] {
        platform::setWindowFrame(this,
                                 {.border = platform::FrameBorder::None, .closeBox = false, .taskbarButton = false});
    });
}

// True only when no other copy runs and the whole launch argument text equals the token. The copy
// check comes first, so by default the lock is tried even when the token turns out wrong.
bool frmMain::startChecksPass()
{
    // A check that fails on its own ends the program as a failed check does.
    try {
        if (m_services.anotherCopyRunning())
            return false;
        return platform::argumentText(m_services.arguments()) == LaunchToken();
    } catch (...) {
        return false;
    }
}

void frmMain::Form_Load()
{
    if (!startChecksPass()) {
        // endProgram may be a replacement that returns, so the flag is set before the call and the
        // return keeps the rest of the load from running.
        m_ended = true;
        m_services.endProgram();
        return;
    }
    common::Trap trap(QStringLiteral("Form_Load"), kClassLabel);
    trap.step([&] {
        appFolder = m_services.appFolder.isEmpty() ? common::appPath(QStringLiteral("Form | frmMain"))
                                                   : m_services.appFolder;
    });
    // No separator is added between the two parts, so appFolder has to bring its own. If finding
    // it failed, it is empty and the records stay in the relative folder set by the constructor.
    common::setLogFolder(appFolder + texts::LogSubfolder.toString() + platform::PathSeparator);
    // Recorded once the log's folder is known.
    if (m_instanceLock && m_instanceLock->unavailable())
        trap.step([&] { throw m_instanceLock->failure(); });
    common::getMeICON(this, QStringLiteral("101"), QStringLiteral("CUSTOM"));
    trap.step([&] { SetTopMostWindow(this, true); });
    trap.step([&] {
        countDown = layout::CountdownSeconds;
        showLabelText(CountdownText(countDown));
    });
    trap.step([&] { Timer1->start(); });
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmMain::Form_Resize()
{
    // Top edge, centred, on the primary screen; reckoned in twips as designed.
    const QRect screen = m_services.primaryScreen();
    if (screen.isEmpty())
        return;
    // Whole-number division drops the half pixel: a strip 301 wide on a screen 1920 wide leaves
    // 1619, so it starts 809 from the screen's left edge. Adding screen.x() keeps it right when
    // the primary screen does not begin at 0.
    const int leftTwips = (screen.width() * layout::TwipsPerPixel - width() * layout::TwipsPerPixel) / 2;
    move(screen.x() + leftTwips / layout::TwipsPerPixel, screen.y());
}

// Returns 1 when the change ran to its end, and 0 when something in it threw, since the result is
// set last.
std::int32_t frmMain::SetTopMostWindow(QWidget* hWnd, bool topMost)
{
    common::Trap trap(QStringLiteral("SetTopMostWindow"), kClassLabel);
    std::int32_t result = 0;
    trap.step([&] {
        // Changing the flags hides a shown window; it comes back where it was, with its size.
        const bool wasVisible = hWnd->isVisible();
        // Read before the flag changes, so the old place can be put back. During Form_Load the
        // window is not yet visible, and only the flag is changed.
        const QRect place = hWnd->geometry();
        hWnd->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
        if (wasVisible) {
            hWnd->setGeometry(place);
            hWnd->show();
        }
        result = 1;
    });
    return result;
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Stopped first, so no tick arrives once the strip is closed; unloaded is emitted last, when
    // m_ended is already true for whoever listens.
    Timer1->stop();
    m_ended = true;
    QWidget::closeEvent(event);
    emit unloaded();
}

}  // namespace vtxstartup
