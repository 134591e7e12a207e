// The counts file: each finished job's pages added to its client's total.
#include "agents/printsentry/TForm1.h"

#include "agents/printsentry/PrintCounts.h"
#include "agents/printsentry/PrintSentryTexts.h"

#include "common/ErrorLog.h"
#include "platform/PlatformError.h"
#include "platform/ini/IniFile.h"

#include <limits>

namespace printsentry {

namespace {

platform::PlatformError notAnInteger(const QString& text)
{
    return platform::PlatformError(platform::errnum::TypeMismatch, kLogTool,
                                   QStringLiteral("'%1' is not a valid integer value").arg(text));
}

}  // namespace

bool TForm1::AddPrintedPages(const QString& machine, const QString& pages)
{
    const auto n = readIntegerText(pages, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
    if (!n)
        throw notAnInteger(pages);
    if (*n < 1)
        return true;

    QString key = machine;
    if (IsIPv4Address(machine)) {
        const auto name = m_hostNames.name(machine);
        if (!name)
            return false;
        if (!name->isEmpty())
            key = *name;
    }
    if (trimmedText(key).isEmpty() && !m_namelessLogged) {
        // Most often the print server hides the jobs' hosts from the user PrintSentry runs as.
        common::WriteErrorLog(platform::errnum::Fail, kLogTool,
                              QStringLiteral("A job without a client machine name is counted under \"%1\"")
                                  .arg(kNamelessClient),
                              QStringLiteral("AddPrintedPages"), kFormClass);
        m_namelessLogged = true;
    }
    key = safeClientKey(key);

    const platform::IniFile ini(countsFilePath());
    const QString stored = ini.ReadString(kCountsSection, key, kMissingTotal);
    const auto value = readInteger32(stored);
    if (!value)
        throw notAnInteger(stored);  // a total that is not a number is left for a person to mend
    std::int64_t total = std::int64_t{*value} + *n;
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (total > kMax) {
        common::WriteErrorLog(platform::errnum::Overflow, kLogTool,
                              QStringLiteral("The total of %1 would pass %2 pages; it stays at %2").arg(key).arg(kMax),
                              QStringLiteral("AddPrintedPages"), kFormClass);
        total = kMax;
    }
    ini.WriteString(kCountsSection, key, QString::number(total));
    return true;
}

}  // namespace printsentry
