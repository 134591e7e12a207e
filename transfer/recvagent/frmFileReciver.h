#pragma once

#include "transfer/recvagent/TransferRecord.h"
#include "transfer/recvagent/UploadReception.h"

#include "platform/win/Clock.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {
class InstanceLock;
class Winsock;
}  // namespace platform

namespace recvagent {

// The token the server passes first on RecvAgent's launch line (a build setting).
QString launchToken();

// What the window would otherwise take from the machine; tests replace parts of it.
struct frmFileReciverOptions {
    QString token = launchToken();
    QString appFolder;                                        // "" is the program's folder
    QString instanceLockName = QStringLiteral("RecvAgent");
    const platform::Clock* clock = &platform::systemClock();  // for the idle times
    std::function<void()> exitProcess;                        // unset: the immediate exit
    std::function<QString(std::intptr_t)> peerAddress;        // unset: the request's own address
};

// The hidden window of RecvAgent: listens on the launch line's port, gives every station's
// connection a slot and stores its upload in the save folder, and follows the change file.
class frmFileReciver : public QWidget {
    Q_OBJECT
public:
    explicit frmFileReciver(frmFileReciverOptions options = {});
    ~frmFileReciver() override;

    // The whole start-up; false when the program is to end at once, silently.
    bool Form_Load(const QString& argumentText);
    void Timer1_Timer();

    void SckReceiveFile_ConnectionRequest(int index, std::intptr_t requestID);
    void SckReceiveFile_DataArrival(int index, std::int64_t bytesTotal);
    // The slot end: also run when an upload is complete and when the window closes.
    void SckReceiveFile_Close(int index);
    void SckReceiveFile_Error(int index, std::int32_t number, const QString& description);

    void tmrCheckForChanges_Timer();
    // Listens again after a failed listen or an error on the listener.
    void tmrListen_Timer();
    // Ends connections that have sent nothing for too long.
    void tmrIdle_Timer();

    void Form_QueryUnload();
    void Form_Unload();

    // State for the tests and the demo.
    const QString& appFolder() const { return m_appFolder; }
    const QString& saveFolder() const { return m_saveFolder; }
    int listeningPort() const;  // 0 while not listening
    int slotCount() const { return int(m_sockets.size()) - 1; }
    const TransferRecord& transfer(int index) const { return m_transfers.at(size_t(index)); }
    int socketState(int index) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RemoveFromTaskList();
    platform::Winsock* createSocket();
    bool startListening(const char* procName);
    void logRecord(const char* procName, std::int32_t number, const QString& description) const;

    frmFileReciverOptions m_options;
    std::unique_ptr<platform::InstanceLock> m_instance;

    // Controls.
    std::vector<platform::Winsock*> m_sockets;  // SckReceiveFile; 0 is the listener
    QTimer Timer1;
    QTimer tmrCheckForChanges;
    QTimer tmrListen;
    QTimer tmrIdle;

    // Form-level state.
    QString m_appFolder;
    QString m_saveFolder;
    std::vector<TransferRecord> m_transfers;  // transfers, one per socket
    QString changeText;
    NamesInUse m_namesInUse;
    ReceptionContext m_reception;
    std::int64_t m_port = 0;
    int m_changeWaitTicks = 0;       // ticks the change file has lacked its end marker
    bool m_listenFailureLogged = false;
    bool m_slotsFullLogged = false;
    bool m_deleteFailureLogged = false;
};

}  // namespace recvagent
