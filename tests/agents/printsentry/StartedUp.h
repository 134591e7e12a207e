#pragma once

#include "support/PrivateCupsd.h"

namespace testsupport {

// Whether PrintSentry has made its first listing of finished jobs, the last step of its start (the
// jobs finished before it are not its own). Its first listing of the queues is followed by a read
// of the server's settings, then that listing of finished jobs and, in the same step, the first
// read of the page log (from its file, which the server's log does not show).
inline bool pastStartUp(const PrivateCupsd& cupsd)
{
    return cupsd.requestsLoggedAfter(QStringLiteral("/admin/conf/cupsd.conf"), QStringLiteral("Get-Jobs")) > 0;
}

}  // namespace testsupport
