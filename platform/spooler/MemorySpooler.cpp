/*
 * Holds printers and their job queues in memory and answers listings from them, with failures and
 * delays that can be switched on. Setters change the queues, while beginPoll() counts polls,
 * sleeps through slow ones and carries out the removals held back meanwhile.
 */
#include "platform/spooler/MemorySpooler.h"

#include <QThread>

#include <algorithm>

namespace platform {

void MemorySpooler::addPrinter(const QString& name)
{
    if (!m_order.contains(name)) {
        m_order.append(name);
        // A name counts as added only once the printers have been asked for; a listing that
        // succeeds clears these again.
        if (m_printerListings > 0)
            m_added.append(name);
    }
    // Creates the empty queue, so jobs() gives an empty list and not nullopt for a printer without
    // jobs.
    m_jobs[name];
}

void MemorySpooler::putJob(const QString& printer, const JobInfo2& job)
{
    addPrinter(printer);
    auto& queue = m_jobs[printer];
    const auto it = std::find_if(queue.begin(), queue.end(), [&](const JobInfo2& j) { return j.JobId == job.JobId; });
    if (it != queue.end())
        *it = job;
    else
        queue.push_back(job);
}

void MemorySpooler::removeJob(const QString& printer, std::uint32_t jobId)
{
    if (m_slowPolls > 0) {
        m_leaving.emplace_back(printer, jobId);
        return;
    }
    auto& queue = m_jobs[printer];
    std::erase_if(queue, [&](const JobInfo2& j) { return j.JobId == jobId; });
}

void MemorySpooler::answerSlowly(int polls, int ms)
{
    m_slowPolls = polls;
    m_slowMs = ms;
}

void MemorySpooler::beginPoll()
{
    ++m_polls;
    if (m_answerIn == 0)
        return;
    QThread::msleep(static_cast<unsigned long>(m_slowMs));
    // With 2 left, the first poll sleeps and returns here; the second sleeps and drops the held
    // jobs.
    if (--m_answerIn > 0)
        return;
    for (const auto& [printer, id] : std::exchange(m_leaving, {}))
        std::erase_if(m_jobs[printer], [&](const JobInfo2& j) { return j.JobId == id; });
}

void MemorySpooler::setListingFails(const QString& printer, bool fails)
{
    if (fails)
        m_failing.insert(printer);
    else
        m_failing.remove(printer);
}

QStringList MemorySpooler::printerNames()
{
    ++m_printerListings;
    if (m_printerListFails)
        return QStringList();
    m_added.clear();
    return m_order;
}

std::optional<std::vector<JobInfo2>> MemorySpooler::jobs(const QString& printer)
{
    const auto it = m_jobs.find(printer);
    if (it == m_jobs.end() || m_failing.contains(printer))
        return std::nullopt;
    return it->second;
}

}  // namespace platform
