// The listener and the connection slots: creation, acceptance, end and reuse.
#include "transfer/recvagent/frmFileReciver.h"

#include "transfer/recvagent/PeerFilter.h"
#include "transfer/recvagent/frmFileReciverErrors.h"
#include "transfer/recvagent/frmFileReciverLayout.h"
#include "transfer/recvagent/frmFileReciverTexts.h"

#include "common/Trap.h"
#include "platform/PlatformError.h"
#include "platform/winsock/Winsock.h"

#include <QHostAddress>

#include <algorithm>

namespace recvagent {

platform::Winsock* frmFileReciver::createSocket()
{
    const int index = int(SckReceiveFile.size());
    auto* socket = new platform::Winsock(this);
    SckReceiveFile.push_back(socket);
    transfers.resize(SckReceiveFile.size());
    connect(socket, &platform::Winsock::ConnectionRequestEvent, this,
            [this, index](std::intptr_t id) { SckReceiveFile_ConnectionRequest(index, id); });
    connect(socket, &platform::Winsock::DataArrivalEvent, this,
            [this, index](std::int64_t bytes) { SckReceiveFile_DataArrival(index, bytes); });
    connect(socket, &platform::Winsock::CloseEvent, this, [this, index] { SckReceiveFile_Close(index); });
    connect(socket, &platform::Winsock::ErrorEvent, this, [this, index](std::int32_t number, const QString& description) {
        SckReceiveFile_Error(index, number, description);
    });
    return socket;
}

int frmFileReciver::listeningPort() const
{
    return SckReceiveFile.at(0)->State() == platform::Winsock::Listening ? SckReceiveFile.at(0)->LocalPort() : 0;
}

int frmFileReciver::socketState(int index) const
{
    return SckReceiveFile.at(size_t(index))->State();
}

bool frmFileReciver::startListening(QStringView procName)
{
    platform::Winsock& listener = *SckReceiveFile.at(0);
    listener.Close();
    // Port 0 too: a port the system picks is one no station knows. Said once, and not tried
    // again, since the port stays what the launch line gave.
    if (m_port < 1 || m_port > 65535) {
        if (!m_listenFailureLogged)
            logRecord(procName, errors::InvalidArgument, texts::InvalidPort.toString().arg(m_port).arg(m_portField));
        m_listenFailureLogged = true;
        return false;
    }
    bool listening = false;
    try {
        listener.setLocalPort(int(m_port));
        listener.Listen();
        listening = true;
    } catch (const platform::PlatformError& e) {
        // Once per failure: the retries that follow stay quiet until listening works again.
        if (!m_listenFailureLogged)
            logRecord(procName, e.number(), e.description());
        m_listenFailureLogged = true;
    }
    if (listening) {
        m_listenFailureLogged = false;
        tmrListen.stop();
    } else {
        tmrListen.start();
    }
    return listening;
}

void frmFileReciver::tmrListen_Timer()
{
    startListening(texts::ListenRetry);
}

int frmFileReciver::freeSlot() const
{
    for (size_t i = 1; i < SckReceiveFile.size(); ++i) {
        if (SckReceiveFile[i]->State() == platform::Winsock::Closed)
            return int(i);
    }
    return 0;
}

int frmFileReciver::slotsHeldBy(const QString& peer) const
{
    // A connection whose peer has closed is not held: its slot ends once its bytes are read, so a
    // station's short uploads one after the other are never refused.
    int held = 0;
    for (size_t i = 1; i < SckReceiveFile.size(); ++i) {
        const platform::Winsock& socket = *SckReceiveFile[i];
        if (socket.State() != platform::Winsock::Closed && transfers[i].peer == peer && !socket.PeerHasClosed())
            ++held;
    }
    return held;
}

void frmFileReciver::updateRequestHold()
{
    const bool full = freeSlot() == 0 && slotCount() >= layout::kMaxSlots;
    if (full == m_holding)
        return;
    m_holding = full;
    SckReceiveFile.at(0)->HoldRequests(full);
    if (full)
        peerRecord(QString(), texts::ConnectionRequest, errors::Refused,
                   texts::SlotsFull.toString() + QString::number(layout::kMaxSlots));
}

void frmFileReciver::SckReceiveFile_ConnectionRequest(int /*index*/, std::intptr_t requestID)
{
    // Requests this handler does not accept are refused when it returns.
    const QString peer = m_services.peerAddress(requestID);
    // Without an address there is no network to check it against: said so, not guessed. Such
    // stations share one place in the throttle, apart from the record of busy slots.
    if (peer.isEmpty()) {
        peerRecord(texts::UnknownPeerKey.toString(), texts::ConnectionRequest, errors::Refused,
                   texts::PeerUnknown.toString());
        return;
    }
    if (!isAllowedPeer(QHostAddress(peer))) {
        peerRecord(peer, texts::ConnectionRequest, errors::Refused, texts::PeerRefused.toString() + peer);
        return;
    }

    if (slotsHeldBy(peer) >= layout::kMaxSlotsPerPeer) {
        peerRecord(peer, texts::ConnectionRequest, errors::Refused,
                   texts::PeerSlotsFull.toString().arg(layout::kMaxSlotsPerPeer) + peer);
        return;
    }

    int slot = freeSlot();
    if (slot == 0) {
        if (slotCount() >= layout::kMaxSlots) {
            updateRequestHold();  // not reached while the hold works: the request waits no longer
            return;
        }
        createSocket();
        slot = slotCount();
    }

    TransferRecord& transfer = transfers[size_t(slot)];
    transfer = TransferRecord{};
    // A later change of the save folder does not move an upload already accepted.
    transfer.SavePath = saveFolder;
    transfer.peer = peer;
    transfer.acceptedMs = transfer.windowStartMs = m_services.clock->monotonicMs();
    common::Trap trap{texts::ConnectionRequest.toString(), texts::ClassLabel.toString()};
    trap.step([&] { SckReceiveFile[size_t(slot)]->Accept(requestID); });
    updateRequestHold();
}

void frmFileReciver::SckReceiveFile_Close(int index)
{
    // Every step runs; nothing here is logged.
    try {
        SckReceiveFile.at(size_t(index))->Close();
    } catch (...) {
    }
    endTransfer(transfers.at(size_t(index)), m_namesInUse);
    if (index > 0 && m_holding)
        updateRequestHold();
}

void frmFileReciver::SckReceiveFile_Error(int index, std::int32_t number, const QString& description)
{
    SckReceiveFile_Close(index);
    if (index != 0)
        return;
    // The listener failed: serve again as soon as it can listen.
    if (!m_listenFailureLogged)
        logRecord(texts::SocketError, number, description);
    m_listenFailureLogged = true;
    tmrListen.start();
}

void frmFileReciver::tmrIdle_Timer()
{
    const std::int64_t now = m_services.clock->monotonicMs();
    for (size_t i = 1; i < SckReceiveFile.size(); ++i) {
        if (SckReceiveFile[i]->State() == platform::Winsock::Closed)
            continue;
        TransferRecord& transfer = transfers[i];
        if (!transfer.headerRead) {
            // The time since the connection counts, not the gaps between its bytes.
            if (now - transfer.acceptedMs < layout::kHeaderDeadlineMs)
                continue;
            peerRecord(transfer.peer, texts::IdleCheck, errors::Timeout, texts::IdleHeader.toString() + transfer.peer);
        } else {
            if (now - transfer.windowStartMs < layout::kProgressWindowMs)
                continue;
            const std::int64_t brought = transfer.Received - transfer.windowStartReceived;
            const std::int64_t left = transfer.FileSize - transfer.windowStartReceived;
            if (brought >= std::min(layout::kProgressBytes, left)) {
                transfer.windowStartMs = now;
                transfer.windowStartReceived = transfer.Received;
                continue;
            }
            peerRecord(transfer.peer, texts::IdleCheck, errors::Timeout,
                       texts::SlowData.toString() + transfer.SavePath + transfer.FileName);
        }
        SckReceiveFile_Close(int(i));
    }
    if (m_throttle)
        m_throttle->tick();
}

}  // namespace recvagent
