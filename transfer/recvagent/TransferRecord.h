#pragma once

#include "transfer/recvagent/UploadFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace recvagent {

// The state of one connection slot. Counts are 64-bit; sizes beyond 2147483647 are refused.
struct TransferRecord {
    QString FileName;                        // from the header; "" when there is none
    std::int64_t FileSize = 0;               // as announced
    std::int64_t Received = 0;               // bytes taken after the header
    std::unique_ptr<UploadFile> FileNumber;  // this slot's file alone
    QString SavePath;                        // the save folder when the connection was accepted

    // The header's bytes gathered so far, and whether it has been read.
    QByteArray headerBytes;
    bool headerRead = false;
    // The station's address, for the records it causes.
    QString peer;
    // For the time bounds (monotonic): when the connection was accepted, and the start of the
    // current window with the count of bytes at its start.
    std::int64_t acceptedMs = 0;
    std::int64_t windowStartMs = 0;
    std::int64_t windowStartReceived = 0;
};

}  // namespace recvagent
