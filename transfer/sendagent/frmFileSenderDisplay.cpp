// What the user sees of a transfer: the display timer, the status line and the end states.
#include "transfer/sendagent/frmFileSender.h"

#include "transfer/sendagent/DisplayFigures.h"
#include "transfer/sendagent/frmFileSenderTexts.h"

#include "common/modParseSizeAndPath.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <limits>

namespace sendagent {

// Four ticks only count up speedTick and the fifth takes a sample, so at the 200 ms of
// TimerIntervalMs bytesPerSample is also the bytes per second.
void frmFileSender::tmrCalcSpeed_Timer()
{
    if (m_ended)
        return;
    if (speedTick == 4) {
        ++elapsedSec;
        speedTick = 0;
        if (fileNo == 0) {
            elapsedSec = 0;
            speedTick = 0;
            lastPos = 0;
            bytesPerSample = 0;
        } else {
            // The position is how far the file has been read, not what the station has
            // acknowledged. With lastPos at 300000 and a position of 500000 the sample is 200000,
            // and lastPos moves up to 500000.
            samplePos = filePosition();
            bytesPerSample = samplePos - lastPos;
            lastPos = samplePos;
            remainingSec = remainingSeconds(fileLen, samplePos, bytesPerSample);
        }
    } else {
        ++speedTick;
    }
    lblElapTV->setText(timeText(elapsedSec));
    lblRemTV->setText(timeText(roundHalfEven(remainingSec)));
    lblSpeedV->setText(common::ParseSize(bytesPerSample) + texts::PerSecond.toString());
    // This comes after the figures are written because ParseStatus may run ResetAttr(1), which
    // zeroes speed and remaining time but leaves the elapsed time on show. In hidden mode that
    // path calls unload(), so m_ended is read again below.
    const QString status = ParseStatus(statusWord);
    if (m_ended)
        return;
    lblStatusV->setText(status);

    // In hidden mode nobody is left to cancel a transfer the station broke off.
    if (hiddenMode && statusWord == texts::WordClosed && !successFlag && !cancelFlag && !errorFlag)
        unload();
}

QString frmFileSender::ParseStatus(const QString& word)
{
    if (word == texts::WordConnected)
        return texts::Connected.toString();
    if (word == texts::WordSending)
        return texts::Sending.toString();
    if (word != texts::WordClosed)
        return QString();
    if (successFlag)
        return texts::Succeeded.toString();
    if (cancelFlag) {
        // Besides choosing the text this stops the display timer, so the next tick does not repeat
        // the reset. cancelFlag stays set.
        ResetAttr(1);
        return texts::Cancelled.toString();
    }
    if (errorFlag) {
        ResetAttr(1);
        return texts::Failed.toString();
    }
    return QString();
}

void frmFileSender::showEndAtOnce()
{
    const QString status = ParseStatus(texts::WordClosed.toString());
    if (!m_ended)
        lblStatusV->setText(status);
}

// Mode 0 restores the idle window, 1 ends a cancelled or failed transfer and keeps its flags and
// file figures, 2 ends a successful one. Hidden mode unloads before any of this.
void frmFileSender::ResetAttr(std::uint8_t mode)
{
    if (hiddenMode) {
        unload();
        return;
    }
    if (mode > 2)
        return;
    tmrCalcSpeed->stop();
    btnSend->setText(texts::Send.toString());
    if (mode == 1) {
        successFlag = false;
    } else {
        successFlag = mode == 2;
        cancelFlag = false;
        errorFlag = false;
        // An empty word makes ParseStatus return an empty text, so with the timer still running
        // the next tick would blank the status line set below.
        statusWord.clear();
        closeFile();
        fileLen = 0;
        samplePos = 0;
        bytesPerSample = 0;
        remainingSec = 0;
        m_headerSent = false;
    }
    elapsedSec = 0;
    speedTick = 0;

    if (mode == 0) {
        lblUpSizeV->setText(texts::ZeroBytes.toString());
        lblRemSizeV->setText(texts::ZeroBytes.toString());
        lblElapTV->setText(texts::ZeroTime.toString());
        lblStatusV->setText(texts::NoStatus.toString());
    } else if (mode == 2) {
        lblUpSizeV->setText(lblFileSizeV->text());
        lblRemSizeV->setText(texts::ZeroBytes.toString());
        lblStatusV->setText(texts::Succeeded.toString());
    }
    lblSpeedV->setText(texts::ZeroSpeed.toString());
    lblRemTV->setText(texts::ZeroTime.toString());
    if (mode == 2)
        setProgress(texts::FullPercent.toString(), 100);
    else
        setProgress(texts::ZeroPercent.toString(), 0);

    if (mode == 2 && closeWhenDone)
        unload();
}

void frmFileSender::setProgress(const QString& text, int value, bool now)
{
    m_pbText = text;
    m_pbValue = value;
    // A value that comes too soon is kept, and the refresh timer is started only if idle;
    // restarting it for every chunk would keep putting the refresh off.
    if (now || !m_pbShown.isValid() || m_pbShown.elapsed() >= kProgressRefreshMs)
        showProgress();
    else if (!m_pbRefresh->isActive())
        m_pbRefresh->start(kProgressRefreshMs);
}

void frmFileSender::showProgress()
{
    m_pbRefresh->stop();
    PB->setValue(m_pbValue);
    if (PB->format() != m_pbText)
        PB->setFormat(m_pbText);
    m_pbShown.start();
}

// The latest text set, which may be ahead of what PB shows.
QString frmFileSender::pbText() const
{
    return m_pbText;
}

}  // namespace sendagent
