// The window, its start-up and its end.
#include "transfer/recvagent/frmFileReciver.h"

#include "transfer/recvagent/FolderName.h"
#include "transfer/recvagent/LaunchLine.h"
#include "transfer/recvagent/frmFileReciverErrors.h"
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

// Builds the hidden window, runs its start-up and takes it down again. The constructor fills in
// missing services and creates the listener, but nothing listens or ticks until Form_Load has
// accepted the argument bytes. Form_Load then sets up the log, the reception context and the save
// folder, in that order, before it opens the port and starts the timers. On closing, the slots are
// ended first and the process exits last. SckReceiveFile and transfers run in parallel, one record
// for each socket, and both must grow and shrink together.
QString LaunchToken()
{
    return QStringLiteral(ROVU_RECVAGENT_TOKEN);
}

// Later code uses the clock, exitProcess and peerAddress without a check, so each gets its default
// here; an empty appFolder is settled only in Form_Load. The clock is a plain pointer that the
// window does not own, so a replaced one must outlive it.
frmFileReciver::frmFileReciver(frmFileReciverServices services) : m_services(std::move(services))
{
    if (m_services.token.isEmpty())
        m_services.token = LaunchToken();
    if (!m_services.clock)
        m_services.clock = &platform::systemClock();
    if (!m_services.exitProcess)
        m_services.exitProcess = [] { common::GetExitCurrentProcessX(); };
    if (!m_services.peerAddress)
        m_services.peerAddress = &platform::Winsock::RequestHostIP;

    setObjectName(QStringLiteral("frmFileReciver"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    setLayoutDirection(Qt::RightToLeft);
    setGeometry(layout::kWindowLeft, layout::kWindowTop, layout::kWindowWidth, layout::kWindowHeight);
    setFont(QFont(QLatin1String(layout::kFontFamily), layout::kFontPointSize));
    setAttribute(Qt::WA_DontShowOnScreen);

    // createSocket numbers a socket by the current size of SckReceiveFile, so this first call is
    // what makes index 0 the listener.
    createSocket();  // the listener, element 0

    Timer1.setInterval(layout::kTimer1Ms);
    tmrCheckForChanges.setInterval(layout::kCheckForChangesMs);
    tmrListen.setInterval(layout::kListenRetryMs);
    tmrIdle.setInterval(layout::kBoundsCheckMs);
    connect(&Timer1, &QTimer::timeout, this, &frmFileReciver::Timer1_Timer);
    connect(&tmrCheckForChanges, &QTimer::timeout, this, &frmFileReciver::tmrCheckForChanges_Timer);
    connect(&tmrListen, &QTimer::timeout, this, &frmFileReciver::tmrListen_Timer);
    connect(&tmrIdle, &QTimer::timeout, this, &frmFileReciver::tmrIdle_Timer);
}

// The body runs before the members are destroyed, so m_namesInUse is still there for endTransfer
// to free names in.
frmFileReciver::~frmFileReciver()
{
    // Unfinished uploads leave nothing behind, however the window goes.
    for (TransferRecord& slot : transfers)
        endTransfer(slot, m_namesInUse);
}

bool frmFileReciver::Form_Load(const QString& argumentText)
{
    return Form_Load(QFile::encodeName(argumentText));
}

// Each return of false comes before the log, the listener and the timers are touched. From there
// on a failing step is recorded and the start goes on to return true.
bool frmFileReciver::Form_Load(const QByteArray& argumentBytes)
{
    // Kept in a member, since a local lock would end with this call and let a second copy start.
    m_instanceLock = std::make_unique<platform::InstanceLock>(texts::InstanceLockName.toString());
    // Only a lock that another process holds means another copy; one that cannot be made at all
    // is recorded once the log is known, and the start goes on.
    if (!m_instanceLock->acquired() && !m_instanceLock->unavailable())
        return false;
    // True for an empty line as well as for blanks alone: no bytes give 0 == 0, three blanks give
    // 3 == 3.
    if (argumentBytes.count(' ') == argumentBytes.size())
        return false;
    RemoveFromTaskList();
    const std::optional<Launch> launch = readLaunchLine(argumentBytes, m_services.token);
    if (!launch)
        return false;

    common::setLogTool(texts::ToolLabel.toString());
    appFolder = m_services.appFolder.isEmpty() ? common::appPath() : m_services.appFolder;
    common::setLogFolder(appFolder);
    m_throttle.emplace(m_services.clock, m_services.logQuietMs, layout::kPeerRecordsPerSecond,
                       [this](const Record& r) { logRecord(r.procName, r.number, r.description); });
    m_reception.window = this;
    m_reception.appFolder = appFolder;
    // The program's own name is read at run time, so a renamed executable is covered too.
    m_reception.ownFiles = {texts::ChangeFileName.toString(), texts::LogFileName.toString(),
                            QFileInfo(QCoreApplication::applicationFilePath()).fileName()};
    m_reception.namesInUse = &m_namesInUse;

    common::Trap trap{texts::FormLoad.toString(), texts::ClassLabel.toString()};
    if (m_instanceLock->unavailable())
        trap.step([&] { throw m_instanceLock->failure(); });
    // A name that cannot be kept is no save folder: uploads are refused until a change file
    // names one, rather than stored in a folder of another name.
    trap.step([&] {
        // The throw leaves saveFolder empty, which removeLeftovers below takes as nothing to
        // clean.
        if (launch->unkeptSaveField)
            throw platform::PlatformError(errors::BadFileName, texts::ToolLabel.toString(),
                                          texts::FolderUnkept.toString() + escapedBytes(*launch->unkeptSaveField));
        saveFolder = saveFolderFromField(launch->saveField, appFolder);
    });
    trap.step([&] { removeLeftovers(); });
    // A folder change written before the start is not applied.
    trap.step([&] {
        const QString changeFile = appFolder + texts::ChangeFileName.toString();
        if (platform::fileExists(changeFile) && !QFile::remove(changeFile))
            throw platform::PlatformError(errors::PathFileAccess, texts::ToolLabel.toString(),
                                          QStringLiteral("Cannot delete ") + changeFile);
    });
    // startListening reads both fields, so they are set before it is called; the text form serves
    // its message about an invalid port.
    m_port = launch->port;
    m_portField = launch->portField;
    // The result is not needed: when Listen fails, startListening starts tmrListen itself, and the
    // window stays up meanwhile.
    startListening(texts::FormLoad);

    Timer1.start();
    tmrCheckForChanges.start();
    tmrIdle.start();
    return true;
}

// Also run after a folder change, when uploads accepted earlier may still be writing. Their open
// files are passed along so that they can be told from what a dead run left.
void frmFileReciver::removeLeftovers() const
{
    if (saveFolder.isEmpty())
        return;
    std::vector<const UploadFile*> inUse;
    for (const TransferRecord& transfer : transfers) {
        if (transfer.FileNumber)
            inUse.push_back(transfer.FileNumber.get());
    }
    UploadFile::removeLeftovers(saveFolder, inUse);
}

// Stopping the timer in its own handler makes it fire once, about 100 ms after the start.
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

// Closing a slot ends its upload and frees its name.
void frmFileReciver::Form_QueryUnload()
{
    const size_t highest = SckReceiveFile.size();
    for (size_t i = 0; i < highest; ++i) {
        if (SckReceiveFile[i]->State() != platform::Winsock::Closed)
            SckReceiveFile_Close(int(i));
    }
    // Taken from the back, so the index each remaining socket's handlers captured stays right. The
    // listener stays, because other methods read element 0 unchecked.
    while (SckReceiveFile.size() > 1) {
        delete SckReceiveFile.back();
        SckReceiveFile.pop_back();
        transfers.pop_back();
    }
}

void frmFileReciver::Form_Unload()
{
    m_services.exitProcess();
}

// The default exit is immediate and would skip the destructor, so the uploads must be ended before
// Form_Unload; accept is reached only if a replaced exitProcess returns.
void frmFileReciver::closeEvent(QCloseEvent* event)
{
    Form_QueryUnload();
    Form_Unload();
    event->accept();
}

void frmFileReciver::logRecord(QStringView procName, std::int32_t number, const QString& description) const
{
    common::WriteErrorLog(number, texts::ToolLabel.toString(), description, procName.toString(),
                          texts::ClassLabel.toString());
}

// The throttle exists only once Form_Load has set the log folder; before that a record goes
// straight to the log.
void frmFileReciver::peerRecord(const QString& peer, QStringView procName, std::int32_t number,
                                const QString& description)
{
    if (m_throttle)
        m_throttle->record(peer, Record{procName.toString(), number, description});
    else
        logRecord(procName, number, description);
}

}  // namespace recvagent
