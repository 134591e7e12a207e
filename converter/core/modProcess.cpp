#include "converter/core/modProcess.h"

#include "common/Trap.h"
#include "platform/win/ProcessList.h"

#include <QStringList>

namespace converter {

bool CheckServerIsRun()
{
    return CheckServerIsRun(QStringLiteral("/proc"));
}

bool CheckServerIsRun(const QString& procRoot)
{
    common::Trap trap(QStringLiteral("CheckServerIsRun"), QStringLiteral("Module | modProcess"));
    QStringList names;
    trap.step([&] { names = platform::processExecutableNames(procRoot); });
    // Whole names only: a name that merely begins with or contains the server's does not count.
    const QString wanted = QString::fromLatin1(kServerExeName).toLower();
    for (const QString& name : names)
        if (name.toLower() == wanted)
            return true;
    return false;
}

}  // namespace converter
