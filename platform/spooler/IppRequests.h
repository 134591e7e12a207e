#pragma once

#include "platform/spooler/CupsConnection.h"
#include "platform/spooler/CupsJobs.h"
#include "platform/spooler/IppIdsProbe.h"
#include "platform/spooler/ServerPageLog.h"

namespace platform {

// The requests over IPP, and HTTP for the server's files, to the server the environment names,
// as the current user. The jobs' requests are in IppJobRequests.cpp, the subscriptions' in
// IppSubscriptionRequests.cpp.
class IppRequests final : public CupsRequests {
public:
    IppRequests();

    std::optional<QStringList> printers() override;
    std::optional<std::vector<CupsJob>> activeJobs() override;
    std::optional<std::vector<CupsJob>> completedJobs() override;
    CupsJobAnswer job(int id) override;
    CupsSubscription subscribe(int leaseSeconds) override;
    CupsRenewal renew(int id, int leaseSeconds) override;
    std::optional<int> lease(int id) override;
    CupsNotifications notifications(int id, int fromSequence) override;
    void unsubscribe(int id) override;
    CupsPageLogRead pageLog(const PageLogMark& mark) override;
    std::optional<QByteArray> configuration() override;

private:
    // The not-completed (or the completed) jobs of every queue, with all the attributes or with their ids alone.
    static Ipp jobsRequest(bool idsOnly, const char* which = "not-completed");

    ServerQuiet m_quiet;
    CupsConnection m_server{m_quiet};  // the IPP requests and the configuration's read
    ServerPageLog m_pageLog{m_quiet};
    // The poll's requests, made once.
    const Ipp m_idsRequest;
    const Ipp m_jobsRequest;
    const Ipp m_completedRequest;
    IppIdsProbe m_probe{m_idsRequest.get()};
};

}  // namespace platform
