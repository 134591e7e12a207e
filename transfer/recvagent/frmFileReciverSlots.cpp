// The listener and the connection slots: creation, acceptance, end and reuse.
#include "transfer/recvagent/frmFileReciver.h"

#include "transfer/recvagent/PeerFilter.h"
#include "transfer/recvagent/frmFileReciverLayout.h"
#include "transfer/recvagent/frmFileReciverTexts.h"

#include "common/Trap.h"
#include "platform/PlatformError.h"
#include "platform/winsock/Winsock.h"

#include <QHostAddress>

namespace recvagent {

platform::Winsock* frmFileReciver::createSocket()
{
    const int index = int(m_sockets.size());
    auto* socket = new platform::Winsock(this);
    m_sockets.push_back(socket);
    m_transfers.resize(m_sockets.size());
    connect(socket, &platform::Winsock::ConnectionRequestEvent, this,
            [this, index](std::intptr_t id) { SckReceiveFile_ConnectionRequest(index, id); });
    connect(socket, &platform::Winsock::DataArrivalEvent, this,
            [this, index](std::int64_t bytes) { SckReceiveFile_DataArrival(index, bytes); });
    connect(socket, &platform::Winsock::CloseEvent, this, [this, index] { SckReceiveFile_Close(index); });
    connect(socket, &platform::Winsock::ErrorEvent, this,
            [this, index](std::int32_t number, const QString& description) {
                SckReceiveFile_Error(index, number, description);
            });
    return socket;
}

int frmFileReciver::listeningPort() const
{
    return m_sockets.at(0)->State() == platform::Winsock::Listening ? m_sockets.at(0)->LocalPort() : 0;
}

int frmFileReciver::socketState(int index) const
{
    return m_sockets.at(size_t(index))->State();
}

bool frmFileReciver::startListening(const char* procName)
{
    platform::Winsock& listener = *m_sockets.at(0);
    bool listening = false;
    try {
        listener.Close();
        if (m_port < 0 || m_port > 65535)
            throw platform::PlatformError(platform::Winsock::InvalidArgument, QStringLiteral("Winsock"),
                                          QStringLiteral("Invalid local port %1").arg(m_port));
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
    startListening(texts::kListenRetry);
}

void frmFileReciver::SckReceiveFile_ConnectionRequest(int /*index*/, std::intptr_t requestID)
{
    // Requests this handler does not accept are refused when it returns.
    const QString peer = m_options.peerAddress(requestID);
    if (!isAllowedPeer(QHostAddress(peer))) {
        logRecord(texts::kConnectionRequest, texts::kErrRefused, QLatin1String(texts::kPeerRefused) + peer);
        return;
    }

    int slot = 0;
    for (size_t i = 1; i < m_sockets.size() && slot == 0; ++i) {
        if (m_sockets[i]->State() == platform::Winsock::Closed)
            slot = int(i);
    }
    if (slot == 0) {
        if (slotCount() >= layout::kMaxSlots) {
            if (!m_slotsFullLogged)
                logRecord(texts::kConnectionRequest, texts::kErrRefused,
                          QLatin1String(texts::kSlotsFull) + QString::number(layout::kMaxSlots) +
                              QStringLiteral(" (") + peer + u')');
            m_slotsFullLogged = true;
            return;
        }
        createSocket();
        slot = slotCount();
    }

    TransferRecord& transfer = m_transfers[size_t(slot)];
    transfer = TransferRecord{};
    // A later change of the save folder does not move an upload already accepted.
    transfer.SavePath = m_saveFolder;
    transfer.lastActivityMs = m_options.clock->monotonicMs();
    common::Trap trap{QLatin1String(texts::kConnectionRequest), QLatin1String(texts::kClassLabel)};
    trap.step([&] { m_sockets[size_t(slot)]->Accept(requestID); });
}

void frmFileReciver::SckReceiveFile_Close(int index)
{
    // Every step runs; nothing here is logged.
    try {
        m_sockets.at(size_t(index))->Close();
    } catch (...) {
    }
    endTransfer(m_transfers.at(size_t(index)), m_namesInUse);
    if (index > 0)
        m_slotsFullLogged = false;
}

void frmFileReciver::SckReceiveFile_Error(int index, std::int32_t number, const QString& description)
{
    SckReceiveFile_Close(index);
    if (index != 0)
        return;
    // The listener failed: serve again as soon as it can listen.
    if (!m_listenFailureLogged)
        logRecord("SckReceiveFile_Error", number, description);
    m_listenFailureLogged = true;
    tmrListen.start();
}

void frmFileReciver::tmrIdle_Timer()
{
    const std::int64_t now = m_options.clock->monotonicMs();
    for (size_t i = 1; i < m_sockets.size(); ++i) {
        if (m_sockets[i]->State() == platform::Winsock::Closed)
            continue;
        const TransferRecord& transfer = m_transfers[i];
        const std::int64_t limit = transfer.headerRead ? layout::kDataIdleMs : layout::kHeaderIdleMs;
        if (now - transfer.lastActivityMs < limit)
            continue;
        logRecord(texts::kIdleCheck, texts::kErrTimeout,
                  transfer.headerRead ? QLatin1String(texts::kIdleData) + transfer.SavePath + transfer.FileName
                                      : QLatin1String(texts::kIdleHeader) + QStringLiteral("slot %1").arg(i));
        SckReceiveFile_Close(int(i));
    }
}

}  // namespace recvagent
