#pragma once

#include "platform/spooler/Spooler.h"

#include <QSet>

#include <map>
#include <vector>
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
    // A loaded machine: after askNow() the answer takes `polls` polls of `ms` each, and the jobs
    // removed meanwhile are listed until it has come.
    void answerSlowly(int polls, int ms);
    // While set, the printers cannot be listed.
    void setPrinterListFails(bool fails) { m_printerListFails = fails; }

    int printerListings() const { return m_printerListings; }
    int polls() const { return m_polls; }

    QStringList printerNames() override;
    QStringList takeAddedPrinters() override { return std::exchange(m_added, QStringList()); }
    void beginPoll() override;
    std::optional<std::vector<JobInfo2>> jobs(const QString& printer) override;
    void askNow() override { m_answerIn = m_slowPolls; }
    bool settling() const override { return m_answerIn > 0; }
    bool askPending() const override { return m_answerIn > 0; }

private:
    QStringList m_order;
    QStringList m_added;
    std::map<QString, std::vector<JobInfo2>> m_jobs;
    QSet<QString> m_failing;
    bool m_printerListFails = false;
    int m_printerListings = 0;
    int m_polls = 0;
    int m_slowPolls = 0;
    int m_slowMs = 0;
    int m_answerIn = 0;  // polls until the answer to askNow() has come
    std::vector<std::pair<QString, std::uint32_t>> m_leaving;
};

}  // namespace platform
