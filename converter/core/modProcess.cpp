#include "converter/core/modProcess.h"

#include "common/Trap.h"
#include "platform/win/ProcessList.h"

#include <vector>

namespace converter {

bool CheckServerIsRun()
{
    return CheckServerIsRun(QStringLiteral("/proc"));
}

bool CheckServerIsRun(const QString& procRoot)
{
    common::Trap trap(QStringLiteral("CheckServerIsRun"), QStringLiteral("Module | modProcess"));
    std::vector<platform::ProcessNames> processes;
    trap.step([&] { processes = platform::processNames(procRoot); });
    // Whole names only: a name that merely begins with or contains the server's does not count.
    const QString wanted = QString::fromLatin1(kServerExeName);
    auto isServer = [&](const QString& name) { return name.compare(wanted, Qt::CaseInsensitive) == 0; };
    for (const platform::ProcessNames& p : processes)
        if (isServer(p.exeName) || isServer(p.argv0Name))
            return true;
    return false;
}

}  // namespace converter
