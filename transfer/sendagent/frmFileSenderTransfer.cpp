// The push: connecting, the header, the chunks, and every way a transfer ends.
#include "transfer/sendagent/frmFileSender.h"

#include "transfer/sendagent/DisplayFigures.h"
#include "transfer/sendagent/PushHeader.h"
#include "transfer/sendagent/frmFileSenderTexts.h"

#include "common/ErrorLog.h"
#include "common/Trap.h"
#include "common/modParseSizeAndPath.h"
#include "platform/PlatformError.h"
#include "platform/forms/MessagePump.h"
#include "platform/winsock/Winsock.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace sendagent {
namespace {

const QString kClassLabel = texts::ClassLabel.toString();

constexpr std::int32_t kPathFileAccessError = 75;
constexpr std::int32_t kInputPastEndOfFile = 62;
constexpr std::uint8_t kPacingEvents = 150;

[[noreturn]] void fileError(std::int32_t number, const QString& description)
{
    throw platform::PlatformError(number, QStringLiteral("SendAgent"), description);
}

}  // namespace

void frmFileSender::SendFile(const QString& path)
{
    common::Trap trap(QStringLiteral("SendFile"), kClassLabel);
    stopAwaitingDelivery();
    m_connecting = true;
    const std::uint64_t cancelsBefore = m_cancels;
    trap.step([&] { SckSendFile->Close(); });
    platform::pumpMessages();
    // A cancel or a close that came during the pump has already ended this transfer.
    if (m_ended || m_cancels != cancelsBefore)
        return;

    successFlag = false;
    cancelFlag = false;
    m_succeeded = false;
    m_connectionMade = false;
    m_headerSent = false;
    m_handed = 0;
    m_deliveredAtClose = false;
    m_failureRecorded = false;
    tskBarMan.setProgressValue(0);
    tskBarMan.setProgressState(platform::TaskbarProgress::Normal);
    SckSendFile->setRemoteHost(remoteHost);
    SckSendFile->setRemotePort(remotePort);
    filePath = path;
    if (!trap.step([&] {
            try {
                SckSendFile->Connect();
            } catch (const platform::PlatformError& e) {
                throw platform::PlatformError(e.number(), e.source(), pushDescription(e.description()));
            }
        })) {
        // Refused at once: the same end as a failure reported later, and its record is written.
        m_failureRecorded = true;
        SckSendFile_Error(0, QString());
        return;
    }
}

void frmFileSender::SckSendFile_Connect()
{
    if (m_ended)
        return;
    common::Trap trap(QStringLiteral("SckSendFile_Connect"), kClassLabel);
    m_connecting = false;
    m_connectionMade = true;
    statusWord = texts::WordConnected.toString();

    // Nothing is announced unless the whole file can be read: a station would store a wrong file.
    const QString fileName = common::ParsePath(filePath, 1);
    QByteArray first;
    const bool readable = trap.step([&] {
        m_file.setFileName(filePath);
        if (!m_file.open(QIODevice::ReadOnly))
            fileError(kPathFileAccessError, pushDescription(m_file.errorString()));
        fileNo = 1;
        const QString refusal = pushRefusal(m_file.size(), fileName);
        if (!refusal.isEmpty())
            fileError(kPathFileAccessError, pushDescription(refusal));
        fileLen = static_cast<std::int32_t>(m_file.size());
        lblFileSizeV->setText(common::ParseSize(fileLen));
        const std::int32_t n = lngMIN(fileLen, chunkSize);
        first = m_file.read(n);
        if (first.size() != n)
            fileError(kInputPastEndOfFile, pushDescription(readFailure()));
    });
    if (!readable) {
        m_failureRecorded = true;
        endAsFailure(true);
        return;
    }
    // A station that has closed already is written nothing more: its Close event ends the push.
    if (!trap.step([&] {
            if (!sendWhileConnected(pushHeaderSize(fileLen)) || !sendWhileConnected(pushHeaderNames(destText, fileName)))
                return;
            m_headerSent = true;
            if (sendWhileConnected(first))
                m_handed = first.size();
        }))
        m_failureRecorded = true;

    speedTick = 0;
    elapsedSec = 0;
    lastPos = 0;
    samplePos = 0;
    bytesPerSample = 0;
    remainingSec = 0;
    tmrCalcSpeed->start();
}

void frmFileSender::SckSendFile_SendComplete()
{
    if (m_ended)
        return;
    if (sendCounter >= kPacingEvents) {
        sendCounter = 0;
        m_services.sleepMs(1);
    } else {
        ++sendCounter;
    }
    platform::pumpMessages();
    if (m_ended)
        return;

    if (SckSendFile->State() == platform::Winsock::Connected && fileNo > 0) {
        GetSendingFile();
    } else if (stationTookEverything() && !cancelFlag && !errorFlag && !successFlag) {
        // The connection went after the station had taken the last byte: that is a success.
        succeed();
    }
}

bool frmFileSender::pushHandedOver() const
{
    return m_headerSent && m_handed == fileLen;
}

bool frmFileSender::stationTookEverything() const
{
    if (!pushHandedOver())
        return false;
    if (SckSendFile->State() == platform::Winsock::Closed)
        return m_deliveredAtClose;
    // Only an end of stream that came once every byte was acknowledged answers the push.
    return SckSendFile->AcknowledgedAtEndOfStream() == SckSendFile->BytesSent();
}

bool frmFileSender::stationKeepsItsConnection() const
{
    return pushHandedOver() && SckSendFile->State() == platform::Winsock::Connected &&
           SckSendFile->BytesInFlight() == 0 && SckSendFile->PeerEnded() != platform::Winsock::PeerEnd::Reset;
}

void frmFileSender::awaitDelivery()
{
    m_awaitingDelivery = true;
    m_acknowledgedFor.invalidate();
    m_deliveryCheck->start(kFirstDeliveryCheckMs);
}

void frmFileSender::deliveryCheck()
{
    if (!m_awaitingDelivery || m_ended)
        return;
    if (stationTookEverything()) {
        succeed();
        return;
    }
    if (SckSendFile->PeerEnded() == platform::Winsock::PeerEnd::Reset) {
        SckSendFile_Close();  // the station broke off before it answered
        return;
    }
    // An acknowledged byte may still lie unread in the station's buffers: a station that resets
    // now had not taken it. One that stays silent keeps its connection, as it may.
    if (stationKeepsItsConnection()) {
        if (!m_acknowledgedFor.isValid())
            m_acknowledgedFor.start();
        if (m_acknowledgedFor.elapsed() >= m_services.endOfStreamWaitMs) {
            succeed();
            return;
        }
    } else {
        m_acknowledgedFor.invalidate();
    }
    // A station that reads slowly is asked less often.
    m_deliveryCheck->start(std::min(m_deliveryCheck->interval() * 2, kLastDeliveryCheckMs));
}

void frmFileSender::stopAwaitingDelivery()
{
    m_awaitingDelivery = false;
    m_deliveryCheck->stop();
}

void frmFileSender::succeed()
{
    stopAwaitingDelivery();
    closeFile();
    successFlag = true;
    m_succeeded = true;
    lblUpSizeV->setText(common::ParseSize(fileLen));
    ResetAttr(2);
}

void frmFileSender::GetSendingFile()
{
    common::Trap trap(QStringLiteral("GetSendingFile"), kClassLabel);
    const std::int32_t position = filePosition();
    if (position >= fileLen) {
        if (m_handed != fileLen) {
            closeFile();
            endAsFailure(false);  // some bytes never reached the socket
            return;
        }
        // Handed over is not yet received: it is a success once the station has every byte.
        if (!m_awaitingDelivery)
            awaitDelivery();
        return;
    }
    const std::int32_t n = lngMIN(fileLen - position, chunkSize);
    QByteArray chunk;
    if (!trap.step([&] {
            chunk = m_file.read(n);
            if (chunk.size() != n)
                fileError(kInputPastEndOfFile, pushDescription(readFailure()));
        })) {
        // The file shrank or became unreadable: the station would wait for bytes that never come.
        m_failureRecorded = true;
        endAsFailure(false);
        return;
    }
    bool sent = false;
    if (!trap.step([&] { sent = sendWhileConnected(chunk); }))
        m_failureRecorded = true;
    if (sent)
        m_handed += chunk.size();
    statusWord = texts::WordSending.toString();
    lblUpSizeV->setText(common::ParseSize(samplePos));
    lblRemSizeV->setText(common::ParseSize(static_cast<double>(fileLen) - samplePos));
    const double fraction = static_cast<double>(position + n) / fileLen;
    setProgress(percentText(fraction), static_cast<int>(roundHalfEven(fraction * 100)), false);
    tskBarMan.setProgressValue(m_pbValue);
}

void frmFileSender::SckSendFile_Close()
{
    closeConnection(true);
}

void frmFileSender::closeConnection(bool byStation)
{
    common::Trap trap(QStringLiteral("SckSendFile_Close"), kClassLabel);
    // What the station acknowledged, and how it ended, is known only while the socket is there.
    if (SckSendFile->State() != platform::Winsock::Closed)
        m_deliveredAtClose = stationTookEverything();
    const bool open = !cancelFlag && !errorFlag && !successFlag;
    const bool delivered = byStation && m_deliveredAtClose;
    // However early it comes, a close before the station had the file is a broken connection.
    const bool brokenOff = byStation && !delivered && m_connectionMade && open;
    if (brokenOff)
        recordFailure(QStringLiteral("SckSendFile_Close"), platform::Winsock::ConnectionReset, brokenOffReason());
    stopAwaitingDelivery();
    closeFile();
    trap.step([&] { SckSendFile->Close(); });
    statusWord = texts::WordClosed.toString();
    if (delivered && open) {
        succeed();
    } else if (brokenOff) {
        errorFlag = true;
        tskBarMan.setProgressState(platform::TaskbarProgress::Error);
        // The failure's text and end state come with the display timer's next tick.
        if (!tmrCalcSpeed->isActive())
            showEndAtOnce();
    }
}

QString frmFileSender::brokenOffReason() const
{
    if (!m_headerSent)
        return QStringLiteral("The station closed the connection before the file was announced");
    const std::int64_t unacknowledged =
        std::min<std::int64_t>(fileLen, SckSendFile->BytesInFlight() + fileLen - m_handed);
    if (unacknowledged == 0)
        return QStringLiteral("The station reset the connection after acknowledging every byte of the file, so "
                              "its delivery is not confirmed (%1 bytes)")
            .arg(fileLen);
    return QStringLiteral("The station closed the connection with %1 of %2 bytes unacknowledged")
        .arg(unacknowledged)
        .arg(fileLen);
}

bool frmFileSender::sendWhileConnected(const QByteArray& bytes)
{
    if (SckSendFile->State() != platform::Winsock::Connected)
        return false;
    SckSendFile->SendData(bytes);
    // A reset found as the bytes went out leaves them unsent; its Close event follows.
    return SckSendFile->State() == platform::Winsock::Connected;
}

QString frmFileSender::readFailure() const
{
    // A read that stops early without an error has met the file's end before its announced length.
    if (m_file.error() == QFileDevice::NoError || m_file.atEnd())
        return QStringLiteral("The file changed while it was sent: it is now %1 bytes long, %2 were announced")
            .arg(m_file.size())
            .arg(fileLen);
    return m_file.errorString();
}

void frmFileSender::closeOurselves()
{
    closeConnection(false);
}

void frmFileSender::CancelSending()
{
    ++m_cancels;
    closeOurselves();
    successFlag = false;
    cancelFlag = true;
    btnSend->setText(texts::Send.toString());
    setProgress(texts::ZeroPercent.toString(), 0);
    tskBarMan.setProgressState(platform::TaskbarProgress::Paused);
    if (m_connecting) {
        m_connecting = false;
        showEndAtOnce();
    }
}

void frmFileSender::SckSendFile_Error(std::int32_t number, const QString& description)
{
    if (m_ended)
        return;
    recordFailure(QStringLiteral("SckSendFile_Error"), number, description);
    endAsFailure(m_connecting);
}

void frmFileSender::recordFailure(const QString& procedure, std::int32_t number, const QString& reason)
{
    if (!hiddenMode || m_failureRecorded)
        return;
    m_failureRecorded = true;
    common::WriteErrorLog(number, texts::ToolLabel.toString(), pushDescription(reason), procedure, kClassLabel);
}

QString frmFileSender::pushDescription(const QString& reason) const
{
    return reason + QStringLiteral(" (station ") + remoteHost + u':' + QString::number(remotePort) +
           QStringLiteral(", file ") + filePath + u')';
}

void frmFileSender::endAsFailure(bool atOnce)
{
    closeOurselves();
    errorFlag = true;
    tskBarMan.setProgressState(platform::TaskbarProgress::Error);
    m_connecting = false;
    if (atOnce)
        showEndAtOnce();
}

std::int32_t frmFileSender::filePosition() const
{
    return fileNo > 0 ? static_cast<std::int32_t>(m_file.pos()) : 0;
}

void frmFileSender::closeFile()
{
    if (m_file.isOpen())
        m_file.close();
    fileNo = 0;
}

}  // namespace sendagent
