// The print server's side of the spooler: IPP requests through libcups.
#include "platform/spooler/IppRequests.h"

#include "platform/spooler/ServerConfiguration.h"

namespace platform {
namespace {

// A hidden program never waits at a terminal for a password.
const char* noPassword(const char*, http_t*, const char*, const char*, void*)
{
    return nullptr;
}

}  // namespace

IppRequests::IppRequests()
    : m_idsRequest(jobsRequest(true)), m_jobsRequest(jobsRequest(false)),
      m_completedRequest(jobsRequest(false, "completed"))
{
    cupsSetPasswordCB2(noPassword, nullptr);
}

CupsPageLogRead IppRequests::pageLog(const PageLogMark& mark)
{
    return m_pageLog.read(mark);
}

std::optional<QByteArray> IppRequests::configuration()
{
    return readServerConfiguration(m_server);
}

std::unique_ptr<CupsRequests> makeIppRequests()
{
    return std::make_unique<IppRequests>();
}

}  // namespace platform
