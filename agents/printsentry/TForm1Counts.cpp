// The counts file: each finished job's pages added to its client's total.
#include "agents/printsentry/TForm1.h"

#include "agents/printsentry/PrintCounts.h"
#include "agents/printsentry/TForm1Texts.h"

#include "common/ErrorLog.h"
#include "common/Trim.h"
#include "platform/PlatformError.h"

#include <limits>

namespace printsentry {

bool TForm1::AddPrintedPages(const QString& machine, std::int64_t pages)
{
    if (pages < 1)
        return true;

    QString key = machine;
    if (IsIPv4Address(machine) || isIPv6Address(machine)) {
        const auto name = m_hostNames.name(machine);
        if (!name)
            return false;
        if (!name->isEmpty())
            key = *name;
    }
    if (common::trimControl(key).isEmpty() && !m_namelessLogged) {
        // Most often the print server hides the jobs' hosts from the user PrintSentry runs as.
        common::WriteErrorLog(
            platform::errnum::Fail, texts::LogTool.toString(),
            QStringLiteral("A job without a client machine name is counted under \"%1\"").arg(texts::NamelessClient),
            QStringLiteral("AddPrintedPages"), texts::FormClass.toString());
        m_namelessLogged = true;
    }
    key = safeClientKey(key);

    // The total written is the one read under the same lock, so a reset made in between is kept.
    m_counts.update(
        countsFilePath(), texts::CountsSection.toString(), key, texts::MissingTotal.toString(),
        [&](const QString& stored) {
            const auto value = readInteger32(stored);
            if (!value)  // a total that is not a number is left for a person to mend
                throw platform::PlatformError(platform::errnum::TypeMismatch, texts::LogTool.toString(),
                                              QStringLiteral("'%1' is not a valid integer value").arg(stored));
            std::int64_t total = std::int64_t{*value} + pages;
            constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
            if (total > kMax) {
                common::WriteErrorLog(
                    platform::errnum::Overflow, texts::LogTool.toString(),
                    QStringLiteral("The total of %1 would pass %2 pages; it stays at %2").arg(key).arg(kMax),
                    QStringLiteral("AddPrintedPages"), texts::FormClass.toString());
                total = kMax;
            }
            return QString::number(total);
        });
    return true;
}

}  // namespace printsentry
