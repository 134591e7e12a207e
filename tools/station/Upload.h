#pragma once

#include <QString>

#include <cstdint>

namespace station {

struct UploadOptions {
    QString host;
    int port = 0;
    QString file;
    QString name;                 // sent in the header; "" sends the file's own name
    QString source;               // the address to connect from; "" lets the system choose
    std::int64_t chunk = 65536;   // bytes per write
    std::int64_t stopAfter = -1;  // close after this many bytes of content (-1: send them all)
    int waitMs = 10000;           // for the connection, each write and the receiver's close
};

// Uploads one file the way a station's client program does: size "," name ":" and the bytes,
// the header in the same write as the first bytes. Returns 0 when every byte went out and the
// receiver then closed the connection; otherwise reports why on standard error and returns 1.
int upload(const UploadOptions& options);

}  // namespace station
