// What arrives on a slot: its header and the bytes of its upload.
#include "transfer/recvagent/frmFileReciver.h"

#include "transfer/recvagent/frmFileReciverTexts.h"

#include "platform/winsock/Winsock.h"

namespace recvagent {

void frmFileReciver::SckReceiveFile_DataArrival(int index, std::int64_t /*bytesTotal*/)
{
    if (index <= 0)
        return;
    SckReceiveFile.at(size_t(index))->GetData(m_block);
    if (m_block.isEmpty())
        return;
    TransferRecord& transfer = transfers.at(size_t(index));
    const QString peer = transfer.peer;
    const Failure failed = [this, &peer](const platform::PlatformError& e) {
        peerRecord(peer, texts::DataArrival, e.number(), e.description());
    };
    if (takeBlock(transfer, m_block, m_reception, failed) != BlockOutcome::Continue)
        SckReceiveFile_Close(index);
}

}  // namespace recvagent
