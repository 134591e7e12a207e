/*
 * Fetches cupsd.conf over the caller's connection, chunk by chunk, and returns it only when the
 * status is OK and the text fits 1 MiB.
 */
#include "platform/spooler/ServerConfiguration.h"

namespace platform {
namespace {

constexpr qsizetype kMaxConfiguration = qsizetype{1} << 20;

}  // namespace

std::optional<QByteArray> readServerConfiguration(CupsConnection& server)
{
    if (server.quiet())
        return std::nullopt;
    QByteArray text;
    bool whole = true;
    const http_status_t status = server.get("/admin/conf/cupsd.conf", [&](const char* data, std::size_t size) {
        // Exactly 1048576 bytes still pass; a chunk going past that is dropped whole, and the text
        // refused below.
        whole = text.size() + qsizetype(size) <= kMaxConfiguration;
        if (whole)
            text.append(data, qsizetype(size));
        return whole;
    });
    if (status == HTTP_STATUS_ERROR)
        server.failed();
    if (status != HTTP_STATUS_OK || !whole)
        return std::nullopt;
    return text;
}

}  // namespace platform
