#pragma once

#include "transfer/recvagent/UploadFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace recvagent {

// The state of one connection slot. Counts are 64-bit; sizes beyond 2147483647 are refused.
struct TransferRecord {
    QString FileName;                         // from the header; "" when there is none
    std::int64_t FileSize = 0;                // as announced
    std::int64_t Received = 0;                // bytes taken after the header
    std::unique_ptr<UploadFile> FileNumber;   // this slot's file alone
    QString SavePath;                         // the save folder when the connection was accepted

    // The header's bytes gathered so far, and whether it has been read.
    QByteArray headerBytes;
    bool headerRead = false;
    // When the connection last delivered bytes (monotonic), for its idle time.
    std::int64_t lastActivityMs = 0;
};

}  // namespace recvagent
