#pragma once

#include "platform/spooler/CupsConnection.h"

#include <QByteArray>

#include <optional>

namespace platform {

// The server's own configuration file (cupsd.conf) as it serves it, where this user may read it
// and it is of a plausible size; nullopt otherwise.
std::optional<QByteArray> readServerConfiguration(CupsConnection& server);

}  // namespace platform
