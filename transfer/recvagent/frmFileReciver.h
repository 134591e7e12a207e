#pragma once

#include "transfer/recvagent/RecordThrottle.h"
#include "transfer/recvagent/TransferRecord.h"
#include "transfer/recvagent/UploadReception.h"
#include "transfer/recvagent/frmFileReciverLayout.h"

#include "common/Trap.h"
#include "platform/win/Clock.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class InstanceLock;
class Winsock;
}  // namespace platform

namespace recvagent {

// The token the server passes first on RecvAgent's launch line (a build setting).
QString LaunchToken();

// What the window would otherwise take from the machine; tests replace parts of it.
struct frmFileReciverServices {
    QString token;                                      // default: LaunchToken()
    QString appFolder;                                  // default: the program's folder
    const platform::Clock* clock = nullptr;             // default: the system's; for the time bounds
    std::function<void()> exitProcess;                  // default: the immediate exit
    std::function<QString(std::intptr_t)> peerAddress;  // default: the request's own address
    // The log takes a record of one kind from one peer at most once in this time.
    std::int64_t logQuietMs = layout::kLogQuietMs;
};

// The hidden window of RecvAgent: listens on the launch line's port, gives every station's
// connection a slot and stores its upload in the save folder, and follows the change file.
class frmFileReciver : public QWidget {
    Q_OBJECT
public:
    explicit frmFileReciver(frmFileReciverServices services = {});
    ~frmFileReciver() override;

    // The whole start-up from the argument text as the system gives it, in bytes, so that the
    // save folder's name is the one the server wrote; false when the program is to end at once,
    // silently.
    bool Form_Load(const QByteArray& argumentBytes);
    // The same from a text, in the bytes the system's file names take.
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
    // Ends connections that exceed their time bounds; writes what the log left out.
    void tmrIdle_Timer();

    void Form_QueryUnload();
    void Form_Unload();

    // Controls.
    std::vector<platform::Winsock*> SckReceiveFile;  // 0 is the listener
    QTimer Timer1;
    QTimer tmrCheckForChanges;

    // Form-level state.
    QString appFolder;
    QString saveFolder;
    std::vector<TransferRecord> transfers;  // one per socket of SckReceiveFile
    QString changeText;

    // For the tests and the demo.
    int listeningPort() const;  // 0 while not listening
    int slotCount() const { return int(SckReceiveFile.size()) - 1; }
    int socketState(int index) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RemoveFromTaskList();
    // What a killed run left of its unfinished uploads in the save folder goes; run whenever a
    // folder becomes the save folder.
    void removeLeftovers() const;
    platform::Winsock* createSocket();
    bool startListening(QStringView procName);
    // The first closed slot, or 0 when a new one would be needed.
    int freeSlot() const;
    // The connections of one peer address that its peer keeps open.
    int slotsHeldBy(const QString& peer) const;
    // Holds the listener's requests while every slot is busy and none can be made.
    void updateRequestHold();
    void logRecord(QStringView procName, std::int32_t number, const QString& description) const;
    // A record of the change file's tick, written only when the fault is new to `fault`.
    void logStanding(common::StandingFault& fault, std::int32_t number, const QString& description) const;
    // A record caused by a peer: through the throttle.
    void peerRecord(const QString& peer, QStringView procName, std::int32_t number, const QString& description);

    frmFileReciverServices m_services;
    std::unique_ptr<platform::InstanceLock> m_instanceLock;

    QTimer tmrListen;
    QTimer tmrIdle;

    NamesInUse m_namesInUse;
    ReceptionContext m_reception;
    std::optional<RecordThrottle> m_throttle;
    QByteArray m_block;  // the read buffer, one for every slot
    std::int64_t m_port = 0;
    QString m_portField;        // as the launch line gives it
    int m_changeWaitTicks = 0;  // ticks the change file has lacked its end marker
    // What the change file's tick met while the file stood: each recorded once while it stays.
    struct ChangeFileFaults {
        common::StandingFault read;
        common::StandingFault unfinished;
        common::StandingFault unkeptFolder;
        common::StandingFault undeletable;
    };
    ChangeFileFaults m_changeFaults;
    bool m_listenFailureLogged = false;
    bool m_holding = false;
};

}  // namespace recvagent
