#pragma once

#include "transfer/sendagent/frmFileSenderBounds.h"

#include "platform/forms/Skin.h"
#include "platform/forms/TaskbarProgress.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace platform {
class Winsock;
}

namespace sendagent {

// The token the server passes first on SendAgent's launch line (a build setting).
QString LaunchToken();

// What the window needs from outside, passed in so tests can stand in for each.
struct frmFileSenderServices {
    std::optional<QStringList> arguments;  // the command line, program first; default: the process's
    QString token;                         // default: the build's launch token
    std::function<void()> endProgram;      // ends the process at once
    std::function<void(int ms)> sleepMs;   // the pacing pause; default: the thread sleeps
    QString appFolder;                     // default: appPath()
    int timerIntervalMs = layout::TimerIntervalMs;
    int endOfStreamWaitMs = layout::EndOfStreamWaitMs;
    int stallMs = layout::StallMs;
};

// The dialog that pushes one file to a station and shows how the transfer goes. Form_Load runs
// when it is made; in hidden mode it shows nothing and every end of the transfer ends the program.
class frmFileSender : public QWidget {
    Q_OBJECT
public:
    explicit frmFileSender(frmFileSenderServices services = {}, QWidget* parent = nullptr);
    ~frmFileSender() override;

    // Public operations of the form.
    void CancelSending();
    static std::int32_t lngMIN(std::int32_t a, std::int32_t b);

    // Controls.
    QLabel* lblFileName = nullptr;
    QLabel* lblFileNameV = nullptr;
    QLabel* lblFileSize = nullptr;
    QLabel* lblFileSizeV = nullptr;
    QLabel* lblUpSize = nullptr;
    QLabel* lblUpSizeV = nullptr;
    QLabel* lblRemSize = nullptr;
    QLabel* lblRemSizeV = nullptr;
    QLabel* lblSpeed = nullptr;
    QLabel* lblSpeedV = nullptr;
    QLabel* lblElapT = nullptr;
    QLabel* lblElapTV = nullptr;
    QLabel* lblRemT = nullptr;
    QLabel* lblRemTV = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblStatusV = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QProgressBar* PB = nullptr;
    QCheckBox* chkClose = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnSend = nullptr;
    QTimer* tmrCalcSpeed = nullptr;
    platform::TaskbarProgress tskBarMan;
    platform::SkinFramework SkinFramework1;
    platform::Winsock* SckSendFile = nullptr;

    // The sender's state.
    QString remoteHost;
    QString filePath;
    QString destText;
    std::int32_t remotePort = 0;
    std::int32_t chunkSize = 0;
    QString skinFolder;
    QString themeName;
    QString stationName;
    bool hiddenMode = false;
    std::int16_t fileNo = 0;
    std::int32_t fileLen = 0;
    QString statusWord;
    bool successFlag = false;
    bool cancelFlag = false;
    bool errorFlag = false;
    std::uint8_t sendCounter = 0;
    bool closeWhenDone = false;
    // The display timer's samples.
    std::uint8_t speedTick = 0;
    std::int32_t elapsedSec = 0;
    std::int32_t lastPos = 0;
    std::int32_t samplePos = 0;
    std::int32_t bytesPerSample = 0;
    float remainingSec = 0;

    // Handlers.
    void Form_Load();
    void Form_QueryUnload();
    void SckSendFile_Connect();
    void SckSendFile_SendComplete();
    void SckSendFile_Close();
    void SckSendFile_Error(std::int32_t number, const QString& description);
    void tmrCalcSpeed_Timer();
    void btnSend_Click();
    void btnCancel_Click();
    void chkClose_Click();

    // True once the program has been ended (only tests see it).
    bool ended() const { return m_ended; }
    // True when the last transfer ended as a success; in hidden mode the unloading that follows
    // turns the flags into a cancel's (only tests see it).
    bool succeeded() const { return m_succeeded; }
    // The progress bar's text.
    QString pbText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void applySkinAndCentre();
    void SendFile(const QString& path);
    void GetSendingFile();
    QString ParseStatus(const QString& word);
    void ResetAttr(std::uint8_t mode);

    // The failure end: what an error event does; at once while no connection was made.
    void endAsFailure(bool atOnce);
    // What the next tick would do, now: the status line and, after a cancel or failure, end state 1.
    void showEndAtOnce();
    // The bar's text and value; `now` false lets the bar show them with the next refresh.
    void setProgress(const QString& text, int value, bool now = true);
    void showProgress();
    // The end of a transfer whose bytes have all been handed over, asked for on a timer: a
    // success once the station has ended its stream after acknowledging every byte, or has stayed
    // silent for endOfStreamWaitMs after the last acknowledgement. An end of stream that came
    // earlier answers nothing; a reset before the success is the station closing before the end.
    bool pushHandedOver() const;
    bool stationTookEverything() const;
    bool stationKeepsItsConnection() const;
    void awaitDelivery();
    void deliveryCheck();
    void stopAwaitingDelivery();
    void succeed();
    // The connection closed by the sender itself (a cancel, a failure), never a success.
    void closeOurselves();
    // The close handler's work, told whether the station or this program closed the connection.
    void closeConnection(bool byStation);
    // Why the station's close before it had the file failed the push, in plain words.
    QString brokenOffReason() const;
    // Hands bytes to a connection that still stands; false when the station has closed it.
    bool sendWhileConnected(const QByteArray& bytes);
    // Why a read of the file came back short.
    QString readFailure() const;
    // In hidden mode nobody sees the window: a push that fails leaves one record of how.
    void recordFailure(const QString& procedure, std::int32_t number, const QString& reason);
    // A failure's reason with the station and the file it concerns.
    QString pushDescription(const QString& reason) const;
    // Bytes read from the file so far.
    std::int32_t filePosition() const;
    void closeFile();
    // Unloads the window (cancelling any transfer) and ends the program.
    void unload();

    frmFileSenderServices m_services;
    // Drawing the bar for every chunk would cost more than sending it: it is drawn at most
    // every kProgressRefreshMs while chunks go out, and at once at every other change.
    static constexpr int kProgressRefreshMs = 50;
    QString m_pbText;
    int m_pbValue = 0;
    QTimer* m_pbRefresh = nullptr;
    QElapsedTimer m_pbShown;
    QFile m_file;                   // the open file behind fileNo
    bool m_connecting = false;      // from SendFile until its Connect or Error event
    bool m_connectionMade = false;  // this transfer's Connect event came
    bool m_headerSent = false;      // this transfer announced its file
    std::int64_t m_handed = 0;      // bytes of the file handed to the socket in this transfer
    std::uint64_t m_cancels = 0;    // counts cancels, so SendFile sees one that came during its pump
    bool m_unloaded = false;
    bool m_succeeded = false;
    bool m_ended = false;
    // The close of a connection waits this long for the station to close its side.
    static constexpr int kLingerMs = 10000;
    static constexpr int kFirstDeliveryCheckMs = 1;
    static constexpr int kLastDeliveryCheckMs = 50;
    QTimer* m_deliveryCheck = nullptr;
    bool m_awaitingDelivery = false;
    QElapsedTimer m_acknowledgedFor;  // since every byte was acknowledged, while awaiting delivery
    bool m_deliveredAtClose = false;  // the station had every byte when the connection closed
    bool m_failureRecorded = false;   // this push's failure is in the log already
};

}  // namespace sendagent
