/*
 * Builds the sender's window, starts the push and ends the program. The constructor completes the
 * services, creates the controls and runs Form_Load, which copies the launch fields into the
 * members and then triggers the Send button's handler itself, so no click is needed. Closing the
 * window leads through closeEvent to unload, which cancels, hides, waits for a delivered file's
 * connection and calls endProgram. A supplied endProgram may return, so m_unloaded and m_ended
 * keep the state right afterwards.
 */
#include "transfer/sendagent/frmFileSender.h"

#include "transfer/sendagent/LaunchLine.h"
#include "transfer/sendagent/ProgressBarPalette.h"
#include "transfer/sendagent/frmFileSenderLayout.h"
#include "transfer/sendagent/frmFileSenderTexts.h"

#include "common/AppPath.h"
#include "common/ErrorLog.h"
#include "common/FormIcon.h"
#include "common/SkinStyle.h"
#include "common/Trap.h"
#include "common/Val.h"
#include "common/lngMIN.h"
#include "common/modParseSizeAndPath.h"
#include "common/modShowInTaskBar.h"
#include "platform/PlatformError.h"
#include "platform/forms/Application.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/WindowFrame.h"
#include "platform/winsock/Winsock.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#ifndef ROVU_SENDAGENT_TOKEN
#error "ROVU_SENDAGENT_TOKEN must be set by the build"
#endif

namespace sendagent {
namespace {

const QString kClassLabel = texts::ClassLabel.toString();

// Fills only what the caller left unset, so endProgram can later be called without a check. An
// empty appFolder stays empty here and is resolved in Form_Load.
void fillDefaults(frmFileSenderServices& s)
{
    if (!s.arguments)
        s.arguments = QCoreApplication::arguments();
    if (s.token.isEmpty())
        s.token = LaunchToken();
    if (!s.endProgram)
        s.endProgram = [] {
            // _Exit runs no destructors or exit handlers and need not flush C streams, so they are
            // flushed first.
            std::fflush(nullptr);
            std::_Exit(0);
        };
    if (!s.sleepMs)
        s.sleepMs = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
}

// Passes the parent last, after the control's own arguments, as Qt's widget constructors expect.
// The parent owns the control, so the members holding these pointers must not delete them.
template <class T, class... Args>
T* place(QWidget* parent, const char* name, const QRect& rect, Args&&... args)
{
    auto* control = new T(std::forward<Args>(args)..., parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(rect);
    return control;
}

}  // namespace

QString LaunchToken()
{
    return QStringLiteral(ROVU_SENDAGENT_TOKEN);
}

frmFileSender::frmFileSender(frmFileSenderServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    // The order counts: createControls reads the intervals in m_services, and Form_Load
    // dereferences its arguments and writes to the labels. With the default endProgram, a refused
    // launch line ends the process inside this constructor.
    fillDefaults(m_services);
    common::setLogTool(texts::ToolLabel.toString());
    createControls();
    Form_Load();
}

frmFileSender::~frmFileSender()
{
    closeFile();
}

std::int32_t frmFileSender::lngMIN(std::int32_t a, std::int32_t b)
{
    return common::lngMIN(a, b);
}

void frmFileSender::createControls()
{
    setObjectName(QStringLiteral("frmFileSender"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(platform::tahomaFont(layout::FontPixels));
    platform::setWindowFrame(this, {.border = platform::FrameBorder::FixedSingle, .minimizeBox = true});
    setFixedSize(layout::Window.size());
    move(layout::Window.topLeft());

    // Right-aligned whatever the text's own direction, so each value reads next to its caption.
    constexpr Qt::Alignment kAlign = Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter;
    // Each row carries pointers to the two label members it fills, so the layout table decides
    // which members are created here.
    for (const layout::Row& row : layout::Rows) {
        this->*row.caption = place<QLabel>(this, row.captionName, row.captionPlace, row.captionText.toString());
        this->*row.value = place<QLabel>(this, row.valueName, row.valuePlace, row.valueText.toString());
        (this->*row.caption)->setAlignment(kAlign);
        (this->*row.value)->setAlignment(kAlign);
    }
    Label1 = place<QLabel>(this, "Label1", layout::Label1);
    Label2 = place<QLabel>(this, "Label2", layout::Label2);

    PB = place<QProgressBar>(this, "PB", layout::PB);
    PB->setRange(0, 100);
    PB->setTextVisible(true);
    PB->setAlignment(Qt::AlignCenter);
    // The palette is checked on a probe bar that copies this one's size, font, style and
    // alignment, so geometry and alignment have to be set before.
    PB->setPalette(readableProgressPalette(*PB, palette()));
    m_pbRefresh = new QTimer(this);
    m_pbRefresh->setSingleShot(true);
    connect(m_pbRefresh, &QTimer::timeout, this, &frmFileSender::showProgress);
    setProgress(texts::ZeroPercent.toString(), 0);

    chkClose = place<QCheckBox>(this, "chkClose", layout::chkClose, texts::CloseWhenDone.toString());
    chkClose->setChecked(true);
    btnCancel = place<QPushButton>(this, "btnCancel", layout::btnCancel, texts::Cancel.toString());
    btnSend = place<QPushButton>(this, "btnSend", layout::btnSend, texts::Send.toString());

    tmrCalcSpeed = new QTimer(this);
    tmrCalcSpeed->setObjectName(QStringLiteral("tmrCalcSpeed"));
    tmrCalcSpeed->setInterval(m_services.timerIntervalMs);
    tskBarMan.setWindow(this);

    SckSendFile = new platform::Winsock(this);
    SckSendFile->setObjectName(QStringLiteral("SckSendFile"));
    SckSendFile->setLingerMs(kLingerMs);
    SckSendFile->setSendTimeoutMs(m_services.stallMs);
    m_deliveryCheck = new QTimer(this);
    m_deliveryCheck->setSingleShot(true);
    connect(m_deliveryCheck, &QTimer::timeout, this, &frmFileSender::deliveryCheck);

    QWidget::setTabOrder(chkClose, btnCancel);
    QWidget::setTabOrder(btnCancel, btnSend);

    connect(btnSend, &QPushButton::clicked, this, &frmFileSender::btnSend_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmFileSender::btnCancel_Click);
    // clicked comes from the user and not from setChecked, so the initial tick does not reach
    // closeWhenDone; Form_Load sets that itself.
    connect(chkClose, &QCheckBox::clicked, this, &frmFileSender::chkClose_Click);
    connect(tmrCalcSpeed, &QTimer::timeout, this, &frmFileSender::tmrCalcSpeed_Timer);
    connect(SckSendFile, &platform::Winsock::ConnectEvent, this, &frmFileSender::SckSendFile_Connect);
    connect(SckSendFile, &platform::Winsock::SendCompleteEvent, this, &frmFileSender::SckSendFile_SendComplete);
    connect(SckSendFile, &platform::Winsock::CloseEvent, this, &frmFileSender::SckSendFile_Close);
    connect(SckSendFile, &platform::Winsock::ErrorEvent, this, &frmFileSender::SckSendFile_Error);
}

void frmFileSender::Form_Load()
{
    common::Trap trap(QStringLiteral("Form_Load"), kClassLabel);
    const QString argumentText = platform::argumentText(*m_services.arguments);
    const std::optional<QStringList> fields = launchFields(argumentText, m_services.token);
    if (!fields) {
        // Set before the call: should endProgram return, a later close finds the window unloaded
        // and does not end the program twice.
        m_unloaded = m_ended = true;
        m_services.endProgram();
        return;
    }
    const QStringList& f = *fields;
    trap.step([&] { common::setLogFolder(m_services.appFolder.isEmpty() ? common::appPath() : m_services.appFolder); });

    remoteHost = f[1];
    filePath = f[2];
    // The field counts in units of 1024 bytes: "8" gives 8192. If toLong throws, the assignment
    // does not happen and chunkSize keeps its 0.
    trap.step([&] { chunkSize = toLong(common::Val(f[3]) * 1024); });
    trap.step([&] { remotePort = toLong(common::Val(f[4])); });
    skinFolder = f[5];
    themeName = f[6];
    stationName = f[7];
    destText = f[8];

    lblFileNameV->setText(common::ParsePath(filePath, 1));
    trap.step([&] {
        const QFileInfo info(filePath);
        if (!info.isFile())
            throw platform::PlatformError(platform::errnum::FileNotFound, QStringLiteral("SendAgent"),
                                          QStringLiteral("File not found: %1").arg(filePath));
        lblFileSizeV->setText(common::ParseSize(static_cast<double>(info.size())));
    });
    // Brings every outcome into range: 0 or 512 becomes 7168, 8192 stays, and 20480000 is cut to
    // 16777216.
    chunkSize = effectiveChunkSize(chunkSize);

    setWindowTitle(texts::CaptionPrefix.toString() + u' ' + stationName);
    common::getMeICON(this, QStringLiteral("101"), QStringLiteral("APPICON"));

    ResetAttr(0);
    // A text that toBoolean rejects leaves hiddenMode at its initial false, which selects the
    // visible branch.
    trap.step([&] { hiddenMode = toBoolean(f[9]); });

    if (hiddenMode) {
        common::ShowInTheTaskbar(this, false);
    } else {
        applySkinAndCentre();
    }
    // Matches the box ticked in createControls. btnSend must still read texts::Send for the next
    // call, or it would cancel instead of send.
    closeWhenDone = true;
    btnSend_Click();
}

void frmFileSender::applySkinAndCentre()
{
    common::Trap trap(QStringLiteral("Form_Load"), kClassLabel);
    common::loadSkinStyle(SkinFramework1, skinFolder, themeName, trap);
    common::applySkin(SkinFramework1, this, trap);
    // The skin can change the style and colours the first palette was calculated for, so it is
    // worked out again after applySkin.
    PB->setPalette(readableProgressPalette(*PB, palette()));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Adding the screen's own origin keeps the window on a primary screen that does not start
        // at 0. For a width of 1920 and a window of 400, the offset is 760.
        move(s.left() + (s.width() - width()) / 2, s.top() + (s.height() - height()) / 2);
    }
}

void frmFileSender::Form_QueryUnload()
{
    CancelSending();
}

void frmFileSender::closeEvent(QCloseEvent* event)
{
    event->accept();
    unload();
}

void frmFileSender::unload()
{
    if (m_unloaded)
        return;
    // Set before any work, so a close that arrives while the steps below run returns at the check
    // above.
    m_unloaded = true;
    // A delivered file's connection closes gracefully: ending at once could reset it while the
    // station still takes the last bytes.
    const bool delivered = successFlag;
    tmrCalcSpeed->stop();
    // This cancels and turns the flags into a cancel's, which is why successFlag was copied first.
    Form_QueryUnload();
    hide();
    // Waits up to 11000 ms, a tenth more than the connection's own linger of 10000 ms, so the
    // linger can run out first.
    if (delivered)
        platform::Winsock::waitForGracefulCloses(kLingerMs + kLingerMs / 10);
    m_ended = true;
    m_services.endProgram();
}

// The button's text is the state: texts::Send means idle, anything else means a push is under way
// and the click cancels it. An empty filePath leaves the button as it was.
void frmFileSender::btnSend_Click()
{
    common::Trap trap(QStringLiteral("btnSend_Click"), kClassLabel);
    if (btnSend->text() == texts::Send) {
        if (filePath.isEmpty())
            return;
        // Changed before SendFile, which handles events while it runs: a click arriving then has
        // to find the cancel text, or it would start a second push.
        btnSend->setText(texts::CancelSend.toString());
        SendFile(filePath);
    } else {
        CancelSending();
        btnSend->setText(texts::Send.toString());
    }
}

void frmFileSender::btnCancel_Click()
{
    // Ends the whole program, not just the transfer: close leads to closeEvent and unload, which
    // does the cancelling.
    close();
}

void frmFileSender::chkClose_Click()
{
    closeWhenDone = chkClose->isChecked();
}

}  // namespace sendagent
