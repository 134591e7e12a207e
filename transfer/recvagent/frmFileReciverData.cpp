// What arrives on a slot: its header and the bytes of its upload.
#include "transfer/recvagent/frmFileReciver.h"

#include "transfer/recvagent/frmFileReciverTexts.h"

#include "common/Trap.h"
#include "platform/winsock/Winsock.h"

namespace recvagent {

void frmFileReciver::SckReceiveFile_DataArrival(int index, std::int64_t /*bytesTotal*/)
{
    if (index <= 0)
        return;
    common::Trap trap{QLatin1String(texts::kDataArrival), QLatin1String(texts::kClassLabel)};
    QByteArray block;
    trap.step([&] { block = m_sockets.at(size_t(index))->GetData(); });
    if (block.isEmpty())
        return;
    TransferRecord& transfer = m_transfers.at(size_t(index));
    transfer.lastActivityMs = m_options.clock->monotonicMs();
    if (takeBlock(transfer, block, m_reception, trap) != BlockOutcome::Continue)
        SckReceiveFile_Close(index);
}

}  // namespace recvagent
