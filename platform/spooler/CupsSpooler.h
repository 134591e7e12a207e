#pragma once

#include "platform/spooler/CupsJobs.h"
#include "platform/spooler/Spooler.h"
#include "platform/win/Clock.h"

#include <memory>
#include <vector>

namespace platform {

// The spooler over a CUPS server. Each poll asks once for the not-completed jobs of every
// queue and serves each printer's listing from that answer. A job that has left that list is
// listed one last time, with its final attributes asked of the server, so that its record holds
// what it really printed: the server sets the printed count only in the job's last moments, and
// the job may leave within milliseconds of it.
class CupsSpooler final : public Spooler {
public:
    explicit CupsSpooler(std::unique_ptr<CupsRequests> requests = makeIppRequests(),
                         const Clock& clock = systemClock());

    QStringList printerNames() override;
    void beginPoll() override;
    std::optional<std::vector<JobInfo2>> jobs(const QString& printer) override;

private:
    std::unique_ptr<CupsRequests> m_requests;
    const Clock& m_clock;
    std::vector<CupsJob> m_active;  // the not-completed jobs of the last poll that had them
    std::vector<JobInfo2> m_view;   // what this poll lists
    bool m_listed = false;          // whether this poll could list the queues
};

}  // namespace platform
