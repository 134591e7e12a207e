/*
 * Builds the converter window, prepares it for use and takes it down again. The constructor fills
 * in missing services, creates the controls and only then runs Form_Load, which needs both.
 * Form_Load ends early when another copy is running; otherwise it settles the folders, skin,
 * status bar and window size. Closing passes through closeEvent, which either unloads at once or
 * puts the close off while a table is being copied. The flags m_inTable, m_closePending and
 * m_unloaded carry that state between the window and the conversion run.
 */
#include "converter/core/frmMain.h"

#include "converter/core/FormStyle.h"
#include "converter/core/frmMainLayout.h"
#include "converter/core/frmMainTexts.h"
#include "converter/core/modProcess.h"

#include "common/AppPath.h"
#include "common/ErrorLog.h"
#include "common/FormIcon.h"
#include "common/Pause.h"
#include "common/SkinStyle.h"
#include "common/Trap.h"
#include "platform/PlatformError.h"
#include "platform/ado/Connection.h"
#include "platform/ado/ConnectionPool.h"
#include "platform/ado/Recordset.h"
#include "platform/forms/Application.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/Icon.h"
#include "platform/forms/PlaceControl.h"
#include "platform/forms/StatusBar.h"
#include "platform/forms/WindowFrame.h"
#include "platform/win/Paths.h"
#include "platform/win/SingleInstance.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <cstdlib>

namespace converter {

namespace {

const QString kClassLabel = texts::ClassLabel.toString();

using platform::placeControl;
using platform::tahomaFont;

// Changes a copy of the palette and sets it back, so the other colour roles stay as they were.
// WindowText is the role a label draws its text with.
void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

// 9 pt and 9.75 pt at 96 dpi.
constexpr int kSmallFont = 12;
// Pixels are points times 96 / 72: 9 pt gives 12, 9.75 pt gives 13.
constexpr int kLargeFont = 13;

// The modules of the database components that the skin must leave alone.
constexpr QStringView kUnskinnedModules[] = {
    u"msado15.dll", u"msado20.tlb", u"msado21.tlb",  u"msado25.tlb",      u"msado26.tlb",   u"msado27.tlb",
    u"msado28.tlb", u"msadomd.dll", u"msador15.dll", u"msadox.dll",       u"msadrh15.dll",  u"msader15.dll",
    u"msjro.dll",   u"msdard.dll",  u"msjet40.dll",  u"msjetoledb40.dll", u"msjiter40.dll", u"msjint40.dll",
};

// Fills empty slots only, so a function the caller passed in is kept. The default of
// anotherCopyRunning is set in the constructor instead, because it has to store its lock in the
// window.
void fillDefaults(frmMainServices& s)
{
    if (!s.serverIsRunning)
        s.serverIsRunning = [] { return CheckServerIsRun(); };
    if (!s.waitSeconds) {
        // The lambda copies the clock pointer rather than referring to the services struct. The
        // clock itself must live as long as the function can be called.
        const platform::Clock* clock = s.clock;
        s.waitSeconds = [clock](double seconds) { common::WaitSeconds(seconds, *clock); };
    }
    if (!s.endProgram)
        s.endProgram = [] {
            // _Exit skips exit handlers and static destructors and need not write out buffered
            // output, so the open output streams are flushed first.
            std::fflush(nullptr);
            std::_Exit(0);
        };
}

}  // namespace

frmMain::frmMain(frmMainServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    fillDefaults(m_services);
    if (!m_services.anotherCopyRunning)
        m_services.anotherCopyRunning = [this] {
            // Held in a member so that the lock lives as long as the window; a local one would be
            // destroyed when this function returns.
            m_instanceLock = std::make_unique<platform::InstanceLock>(QStringLiteral("DrevikDadirRovuDBConverter"));
            // Neither true nor false would be a truthful answer here, so the failure is thrown;
            // Form_Load catches it and goes on loading.
            if (m_instanceLock->unavailable())
                throw m_instanceLock->failure();
            return !m_instanceLock->acquired();
        };
    common::setLogTool(texts::ToolLabel.toString());
    createControls();
    Form_Load();
}

// Also covers a window destroyed without Form_Unload. After Form_Unload the pointers are already
// null and the second release does nothing.
frmMain::~frmMain()
{
    releaseDatabaseObjects();
}

void frmMain::createControls()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(texts::Caption.toString());
    setLayoutDirection(Qt::RightToLeft);
    const QFont small = tahomaFont(kSmallFont);
    const QFont large = tahomaFont(kLargeFont);
    setFont(small);
    platform::setWindowFrame(this, {.border = platform::FrameBorder::FixedSingle, .minimizeBox = true});

    gbox1 = placeControl<QGroupBox>(this, QStringLiteral("gbox1"), layout::gbox1, small);
    for (int i = 0; i < 4; ++i) {
        lblCopyRight[i] = placeControl<QLabel>(gbox1, QStringLiteral("lblCopyRight%1").arg(i), layout::lblCopyRight[i],
                                               large, texts::CopyRight[i].toString());
        setTextColour(lblCopyRight[i], QColor(192, 0, 0));
    }
    lblUserInfo = placeControl<QLabel>(gbox1, QStringLiteral("lblUserInfo"), layout::lblUserInfo, large,
                                       texts::UserInfo.toString());

    // The frame lies under the button and the path box; a click on its border lands in the box.
    txtBUPathGhaleb = placeControl<QLineEdit>(gbox1, QStringLiteral("txtBUPathGhaleb"), layout::txtBUPathGhaleb, small);
    txtBUPathGhaleb->setReadOnly(true);
    // A click must still give this box the focus, because the FocusIn event is what the filter
    // below reacts to; the Tab key passes it by.
    txtBUPathGhaleb->setFocusPolicy(Qt::ClickFocus);
    txtBUPathGhaleb->installEventFilter(this);

    btnSelectPath = placeControl<QPushButton>(gbox1, QStringLiteral("btnSelectPath"), layout::btnSelectPath, large,
                                              texts::SelectPath.toString());
    btnSelectPath->setAccessibleName(texts::SelectPathName.toString());

    // Filled only from the dialog: the table flags describe the file the dialog returned.
    txtBuPath = placeControl<QLineEdit>(gbox1, QStringLiteral("txtBuPath"), layout::txtBuPath, small);
    txtBuPath->setFrame(false);
    txtBuPath->setReadOnly(true);
    txtBuPath->setLayoutDirection(Qt::LeftToRight);
    // A screen reader names both boxes by the label beside them; the frame has no label of its own.
    lblUserInfo->setBuddy(txtBuPath);
    txtBUPathGhaleb->setAccessibleName(lblUserInfo->text());

    // row.box is a pointer to a member, so this->*row.box assigns the window's own field. A new
    // row in Boxes gets its control and its place in the tab order without a change here.
    for (const layout::Box& row : layout::Boxes)
        this->*row.box =
            placeControl<QCheckBox>(gbox1, QLatin1String(row.name), row.place, large, row.caption.toString());

    btnOk = placeControl<QPushButton>(this, QStringLiteral("btnOk"), layout::btnOk, large,
                                      platform::pngIcon(QStringLiteral(":/converter/ok.png")), texts::Ok.toString());
    btnCancel = placeControl<QPushButton>(this, QStringLiteral("btnCancel"), layout::btnCancel, large,
                                          platform::pngIcon(QStringLiteral(":/converter/cancel.png")),
                                          texts::Cancel.toString());
    // One style object serves the group box and both buttons. setStyle does not take ownership, so
    // the window is made its parent and deletes it.
    auto* style = new FormStyle;
    style->setParent(this);
    gbox1->setStyle(style);
    for (QPushButton* button : {btnOk, btnCancel}) {
        button->setIconSize(QSize(32, 32));
        button->setStyle(style);
    }

    lblDBVersion =
        placeControl<QLabel>(this, QStringLiteral("lblDBVersion"), layout::lblDBVersion, tahomaFont(kLargeFont, true));
    setTextColour(lblDBVersion, QColor(64, 64, 64));
    lblDBVersion->hide();

    tmrStatus = new QTimer(this);
    tmrStatus->setObjectName(QStringLiteral("tmrStatus"));
    tmrStatus->setInterval(m_services.statusClearMs);

    QWidget::setTabOrder(txtBuPath, btnSelectPath);
    // Each call places its second widget after its first, so the pairs must be linked in sequence:
    // path box, select button, the eight check boxes, Convert, Cancel.
    QWidget* previous = btnSelectPath;
    for (const layout::Box& row : layout::Boxes) {
        QWidget::setTabOrder(previous, this->*row.box);
        previous = this->*row.box;
    }
    QWidget::setTabOrder(previous, btnOk);
    QWidget::setTabOrder(btnOk, btnCancel);

    connect(btnCancel, &QPushButton::clicked, this, &frmMain::btnCancel_Click);
    connect(btnOk, &QPushButton::clicked, this, &frmMain::btnOk_Click);
    connect(btnSelectPath, &QPushButton::clicked, this, &frmMain::btnSelectPath_Click);
    connect(tmrStatus, &QTimer::timeout, this, &frmMain::tmrStatus_Timer);
}

void frmMain::Form_Load()
{
    common::Trap trap(QStringLiteral("Form_Load"), kClassLabel);
    // A lock that cannot be made says nothing of another copy: the program goes on, and the
    // failure is recorded once the log folder is known.
    std::optional<platform::PlatformError> lockFailure;
    bool anotherCopy = false;
    try {
        anotherCopy = m_services.anotherCopyRunning();
    } catch (const platform::PlatformError& e) {
        lockFailure = e;
    }
    if (anotherCopy) {
        // Set before endProgram, since a replaced endProgram may return. A later close is then
        // accepted at once, without running Form_Unload.
        m_unloaded = true;
        m_services.endProgram();
        return;
    }
    trap.step([&] { appFolder = m_services.appFolder.isEmpty() ? common::appPath() : m_services.appFolder; });
    common::setLogFolder(appFolder);
    // Throwing the kept exception again inside a step hands it to the trap, now that the log
    // folder is set.
    if (lockFailure)
        trap.step([&] { throw *lockFailure; });
    trap.step([&] { CurrentDbFolder = common::GetParentPath(appFolder, QString(platform::PathSeparator), 1); });
    CDLG.owner = this;
    CDLG.flags = 1;
    common::getMeICON(this, QStringLiteral("101"), QStringLiteral("CUSTOM"));
    for (const QStringView module : kUnskinnedModules)
        SkinFramework1.excludeModule(module.toString());
    const QString styles = appFolder + QStringLiteral("Styles") + platform::PathSeparator;
    trap.step([&] { SkinFramework1.loadSkin(styles + QStringLiteral("VtxO10.aws"), QStringLiteral("NormalBlack.ini")); });
    trap.step([&] {
        CommandBarsStyle.loadSkin(styles + QStringLiteral("VtxO10.ars"), QStringLiteral("Office2010Black.ini"));
    });
    CommandBarsTheme = 6;
    // Without a loaded skin there is nothing to apply: the failed load was the one record.
    common::applySkin(SkinFramework1, this, trap);
    CreateStatusBar();
    setProgressValue(0);
    // The status bar must exist by now, as its height is added to the designed 322 pixels: a bar
    // of 22 gives 344, no bar leaves 322.
    setFixedSize(layout::WindowClient.width(), layout::WindowClient.height() + (StatusBar ? StatusBar->height() : 0));
    // Centred on the screen when it first shows.
    platform::centreOnScreen(this);
}

// Recordsets go before the connections they were opened on. Null pointers are fine, so this may
// run more than once.
void frmMain::releaseDatabaseObjects()
{
    // Releasing an open object closes it.
    OldRecordset.reset();
    NewRecordset.reset();
    OldConnection.reset();
    NewConnection.reset();
}

// Reached from closeEvent, or from ConvertDB when a close had to wait for a table. m_unloaded is
// set before endProgram so that, if that call returns, closeEvent and ConvertDB both see that the
// window is finished.
void frmMain::Form_Unload()
{
    releaseDatabaseObjects();
    // No handle kept for a later open outlives the window: the old file's stick can be taken out.
    platform::ado::closeIdleConnections();
    m_unloaded = true;
    m_services.endProgram();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // The unloading has been done already, so a repeated close must not release and end a second
    // time.
    if (m_unloaded) {
        event->accept();
        return;
    }
    // Inside a table the close waits until the table is finished or rolled back.
    if (m_inTable) {
        // Only noted here: pauseInTable reports it to the running copy, and ConvertDB calls
        // Form_Unload once the converter has returned. Between tables m_inTable is false and the
        // close goes through at once.
        m_closePending = true;
        event->ignore();
        return;
    }
    event->accept();
    Form_Unload();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // The zero timer moves the focus only after the current focus change has been fully handled;
    // moving it from inside the event would nest one change in another. The event itself still
    // goes on to the box.
    if (watched == txtBUPathGhaleb && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, this, &frmMain::txtBUPathGhaleb_GotFocus);
    return QWidget::eventFilter(watched, event);
}

void frmMain::btnCancel_Click()
{
    // Goes through closeEvent, so the button follows the same rules as the window's own close.
    close();
}

void frmMain::txtBUPathGhaleb_GotFocus()
{
    common::Trap trap(QStringLiteral("txtBUPathGhaleb_GotFocus"), kClassLabel);
    // This cannot loop back: the event filter sits on the outer box alone, not on txtBuPath.
    trap.step([&] { txtBuPath->setFocus(Qt::OtherFocusReason); });
}

}  // namespace converter
