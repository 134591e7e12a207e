#pragma once

#include "platform/spooler/Spooler.h"

#include <QSet>

#include <map>
#include <utility>

namespace platform {

// A spooler held in memory, for tests: printers and jobs come, change and go as the test
// says, and listings fail on demand.
class MemorySpooler final : public Spooler {
public:
    // A printer added once the printers have been listed is told of as added.
    void addPrinter(const QString& name);
    // Puts the job on the printer, replacing the one of the same id there.
    void putJob(const QString& printer, const JobInfo2& job);
    void removeJob(const QString& printer, std::uint32_t jobId);
    // While set, listing the printer's jobs fails (as when the printer cannot be opened).
    void setListingFails(const QString& printer, bool fails);
    // While set, the printers cannot be listed.
    void setPrinterListFails(bool fails) { m_printerListFails = fails; }

    int printerListings() const { return m_printerListings; }
    int polls() const { return m_polls; }

    QStringList printerNames() override;
    QStringList takeAddedPrinters() override { return std::exchange(m_added, QStringList()); }
    void beginPoll() override { ++m_polls; }
    std::optional<std::vector<JobInfo2>> jobs(const QString& printer) override;

private:
    QStringList m_order;
    QStringList m_added;
    std::map<QString, std::vector<JobInfo2>> m_jobs;
    QSet<QString> m_failing;
    bool m_printerListFails = false;
    int m_printerListings = 0;
    int m_polls = 0;
};

}  // namespace platform
