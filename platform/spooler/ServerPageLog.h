#pragma once

#include "platform/spooler/CupsConnection.h"
#include "platform/spooler/CupsJobs.h"

#include <QDeadlineTimer>
#include <QString>

#include <optional>

namespace platform {

// The server's page log, read from its file where the server runs on this machine and the file is
// the one it serves, else over HTTP on a connection of its own: cupsd answers a HEAD of an existing
// log twice, the second time with a "404" that closes the connection, which would otherwise be
// taken as the answer to the next request.
class ServerPageLog {
public:
    explicit ServerPageLog(ServerQuiet& quiet) : m_http(quiet) {}

    CupsPageLogRead read(const PageLogMark& mark);

private:
    struct Head {
        http_status_t status = HTTP_STATUS_ERROR;
        std::int64_t length = -1;
        std::int64_t modified = 0;
    };
    // The size and time of the log, as the server's HTTP answer states them.
    Head head();
    // The server's own log file, once known.
    std::optional<QString> file();
    CupsPageLogRead overHttp(const PageLogMark& mark);

    CupsConnection m_http;
    std::optional<QString> m_file;
    int m_fileChecks = 0;
    QDeadlineTimer m_nextFileCheck;
};

}  // namespace platform
