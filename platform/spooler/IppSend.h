#pragma once

#include "platform/spooler/CupsConnection.h"

namespace platform {

// A request of the operation, asked as the current user, so that the server shows the job names
// and hosts it shows their owner.
Ipp newIppRequest(ipp_op_t op);

// Sends an IPP request to the server's resource: the answer of a successful request, else null.
// `refusal` tells why the server refused it for good (no such thing, not allowed, a login a hidden
// program cannot give); with no refusal to tell, a request that did not succeed breaks the
// connection and keeps the server quiet for a moment. The request stays the caller's, so that the
// poll's requests are made once and sent again.
Ipp sendIpp(CupsConnection& server, ipp_t* request, const char* resource, ipp_status_t* refusal = nullptr);

}  // namespace platform
