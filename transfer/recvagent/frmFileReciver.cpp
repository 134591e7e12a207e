// The window, its start-up and its end.
#include "transfer/recvagent/frmFileReciver.h"

#include "transfer/recvagent/LaunchLine.h"
#include "transfer/recvagent/frmFileReciverLayout.h"
#include "transfer/recvagent/frmFileReciverTexts.h"

#include "common/AppPath.h"
#include "common/ErrorLog.h"
#include "common/ExitProcess.h"
#include "common/Trap.h"
#include "common/Trim.h"
#include "platform/win/Paths.h"
#include "platform/win/SingleInstance.h"
#include "platform/winsock/Winsock.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>

namespace recvagent {

QString launchToken()
{
    return QStringLiteral(ROVU_RECVAGENT_TOKEN);
}

frmFileReciver::frmFileReciver(frmFileReciverOptions options) : m_options(std::move(options))
{
    if (!m_options.exitProcess)
        m_options.exitProcess = [] { common::GetExitCurrentProcessX(); };
    if (!m_options.peerAddress)
        m_options.peerAddress = &platform::Winsock::RequestHostIP;

    setObjectName(QStringLiteral("frmFileReciver"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    setLayoutDirection(Qt::RightToLeft);
    setGeometry(layout::kWindowLeft, layout::kWindowTop, layout::kWindowWidth, layout::kWindowHeight);
    setFont(QFont(QLatin1String(layout::kFontFamily), layout::kFontPointSize));
    setAttribute(Qt::WA_DontShowOnScreen);

    createSocket();  // the listener, element 0

    Timer1.setInterval(layout::kTimer1Ms);
    tmrCheckForChanges.setInterval(layout::kCheckForChangesMs);
    tmrListen.setInterval(layout::kListenRetryMs);
    tmrIdle.setInterval(layout::kIdleCheckMs);
    connect(&Timer1, &QTimer::timeout, this, &frmFileReciver::Timer1_Timer);
    connect(&tmrCheckForChanges, &QTimer::timeout, this, &frmFileReciver::tmrCheckForChanges_Timer);
    connect(&tmrListen, &QTimer::timeout, this, &frmFileReciver::tmrListen_Timer);
    connect(&tmrIdle, &QTimer::timeout, this, &frmFileReciver::tmrIdle_Timer);
}

frmFileReciver::~frmFileReciver()
{
    // Unfinished uploads leave nothing behind, however the window goes.
    for (TransferRecord& slot : m_transfers)
        endTransfer(slot, m_namesInUse);
}

bool frmFileReciver::Form_Load(const QString& argumentText)
{
    m_instance = std::make_unique<platform::InstanceLock>(m_options.instanceLockName);
    if (!m_instance->acquired())
        return false;
    if (common::trimBlanks(argumentText).isEmpty())
        return false;
    RemoveFromTaskList();
    const std::optional<Launch> launch = readLaunchLine(argumentText, m_options.token);
    if (!launch)
        return false;

    common::setLogTool(QLatin1String(texts::kToolLabel));
    m_appFolder = m_options.appFolder.isEmpty() ? common::appPath() : m_options.appFolder;
    common::setLogFolder(m_appFolder);
    m_reception.window = this;
    m_reception.appFolder = m_appFolder;
    m_reception.ownFiles = {QLatin1String(texts::kChangeFileName), QLatin1String(texts::kLogFileName),
                            QFileInfo(QCoreApplication::applicationFilePath()).fileName()};
    m_reception.namesInUse = &m_namesInUse;

    common::Trap trap{QLatin1String(texts::kFormLoad), QLatin1String(texts::kClassLabel)};
    trap.step([&] { m_saveFolder = saveFolderFromField(launch->saveField, m_appFolder); });
    // A folder change written before the start is not applied.
    trap.step([&] {
        const QString changeFile = m_appFolder + QLatin1String(texts::kChangeFileName);
        if (platform::fileExists(changeFile) && !QFile::remove(changeFile))
            throw platform::PlatformError(texts::kErrPathFileAccess, QLatin1String(texts::kToolLabel),
                                          QStringLiteral("Cannot delete ") + changeFile);
    });
    m_port = launch->port;
    startListening(texts::kFormLoad);

    Timer1.start();
    tmrCheckForChanges.start();
    tmrIdle.start();
    return true;
}

void frmFileReciver::Timer1_Timer()
{
    RemoveFromTaskList();
    Timer1.stop();
}

void frmFileReciver::RemoveFromTaskList()
{
    // A tool window never gets a taskbar button; this one is never shown either.
    setWindowFlag(Qt::Tool, true);
}

void frmFileReciver::Form_QueryUnload()
{
    const size_t highest = m_sockets.size();
    for (size_t i = 0; i < highest; ++i) {
        if (m_sockets[i]->State() != platform::Winsock::Closed)
            SckReceiveFile_Close(int(i));
    }
    while (m_sockets.size() > 1) {
        delete m_sockets.back();
        m_sockets.pop_back();
        m_transfers.pop_back();
    }
}

void frmFileReciver::Form_Unload()
{
    m_options.exitProcess();
}

void frmFileReciver::closeEvent(QCloseEvent* event)
{
    Form_QueryUnload();
    Form_Unload();
    event->accept();
}

void frmFileReciver::logRecord(const char* procName, std::int32_t number, const QString& description) const
{
    common::WriteErrorLog(number, QLatin1String(texts::kToolLabel), description, QLatin1String(procName),
                          QLatin1String(texts::kClassLabel));
}

}  // namespace recvagent
