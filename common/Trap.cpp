/*
 * Turns failed steps into log records and holds back those the log does not take. A failure goes
 * through failed, which filters out repeats of a standing fault, to record, which runs the hook
 * before appending.
 */
#include "common/Trap.h"

#include "common/ErrorLog.h"
#include "platform/win/Clock.h"

namespace common {

Trap::Trap(QString procName, QString classLabel) : m_procName(std::move(procName)), m_classLabel(std::move(classLabel))
{
}

bool StandingFault::arises(std::int32_t number, const QString& description)
{
    if (m_standing && m_standing->first == number && m_standing->second == description)
        return false;
    m_standing.emplace(number, description);
    return true;
}

void Trap::failed(std::int32_t number, const QString& source, const QString& description, StandingFault* standing)
{
    if (standing && !standing->arises(number, description)) {
        // A repeat writes no record but still counts, so failed() answers true for it.
        ++m_failures;
        return;
    }
    record(number, source, description);
}

void Trap::record(std::int32_t number, const QString& source, const QString& description)
{
    ++m_failures;
    if (m_beforeRecord)
        m_beforeRecord();
    // The time is fixed here, so a record written later from m_held keeps the moment it was
    // trapped.
    ErrorLogEntry entry{number, source, description, m_procName, m_classLabel, platform::systemClock().now()};
    // Once 64 are held, a further refused record is dropped.
    if (!appendErrorLog(entry) && m_held.size() < kMaxHeld)
        m_held.push_back(std::move(entry));
}

void Trap::writeHeldRecords()
{
    std::vector<ErrorLogEntry> still;
    for (ErrorLogEntry& entry : m_held)
        if (!appendErrorLog(entry))
            still.push_back(std::move(entry));
    m_held = std::move(still);
}

}  // namespace common
