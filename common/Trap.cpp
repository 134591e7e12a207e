#include "common/Trap.h"

#include "common/ErrorLog.h"

namespace common {

Trap::Trap(QString procName, QString classLabel) : m_procName(std::move(procName)), m_classLabel(std::move(classLabel))
{
}

void Trap::record(std::int32_t number, const QString& source, const QString& description)
{
    ++m_failures;
    if (m_beforeRecord)
        m_beforeRecord();
    WriteErrorLog(number, source, description, m_procName, m_classLabel);
}

}  // namespace common
