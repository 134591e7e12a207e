/*
 * Answers the program's folder and cuts a path back by whole folders. The work runs as steps of a
 * local Trap, so a failure goes to the log and the later steps still run on whatever the text
 * holds by then. Callers get a string either way and are not told of the failure.
 */
#include "common/AppPath.h"

#include "common/Trap.h"
#include "platform/PlatformError.h"
#include "platform/win/Paths.h"

#include <QStringList>

#include <algorithm>

namespace common {
namespace {

const QString kClassLabel = QStringLiteral("Module | frmMain");

}  // namespace

QString appPath()
{
    return appPath(kClassLabel);
}

QString appPath(const QString& classLabel)
{
    Trap trap(QStringLiteral("appPath"), classLabel);
    QString folder;
    trap.step([&] { folder = platform::executableFolder(); });
    // Runs even after a failed lookup, so the result ends in the separator either way.
    trap.step([&] {
        if (!folder.endsWith(platform::PathSeparator))
            folder += platform::PathSeparator;
    });
    return folder;
}

QString GetParentPath(const QString& path, const QString& separator, int levels)
{
    Trap trap(QStringLiteral("GetParentPath"), kClassLabel);
    if (path.isEmpty())
        return {};

    QString text = path;
    trap.step([&] {
        if (!text.endsWith(separator))
            text += separator;
    });

    QStringList parts;
    trap.step([&] { parts = text.split(separator); });
    // The text ends with the separator, so the last part is the empty one after it.
    const qint64 last = qint64(parts.size()) - 1;

    QString result;
    trap.step([&] {
        // "/a/b" split at "/" gives "", "a", "b", "": last is 3, one level makes wanted 1, and the
        // result is "/a/".
        const qint64 wanted = last - qint64(levels) - 1;
        // Too many levels make wanted negative: nothing is added here and the last step leaves a
        // lone separator.
        for (qint64 i = 0; i <= std::min(wanted, last); ++i)
            result += parts.at(i) + separator;
        // Negative levels reach past the parts: one failure, not one per missing index.
        if (wanted > last)
            throw platform::PlatformError(platform::errnum::SubscriptOutOfRange, QStringLiteral("GetParentPath"),
                                          QStringLiteral("Subscript out of range"));
    });

    trap.step([&] {
        if (!result.endsWith(platform::PathSeparator))
            result += platform::PathSeparator;
    });
    return result;
}

}  // namespace common
