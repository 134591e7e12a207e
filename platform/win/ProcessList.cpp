#include "platform/win/ProcessList.h"

#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {
namespace {

QString nameFromCmdline(const QString& pidDir)
{
    QFile f(pidDir + QStringLiteral("/cmdline"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = f.read(64 * 1024);
    // The first word ends at the first NUL; a process that rewrote its title may use blanks.
    QByteArray first = raw.left(raw.indexOf('\0') < 0 ? raw.size() : raw.indexOf('\0'));
    const QString word = QString::fromLocal8Bit(first);
    return word.section(u'/', -1);
}

}  // namespace

QStringList processExecutableNames(const QString& procRoot)
{
    QDir root(procRoot);
    if (!root.exists())
        throw PlatformError(errnum::Fail, QStringLiteral("ProcessList"),
                            QStringLiteral("The process list cannot be read."));
    QStringList names;
    const QStringList entries = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString pidDir = root.filePath(entry);
        const QString target = QFileInfo(pidDir + QStringLiteral("/exe")).symLinkTarget();
        QString name;
        if (!target.isEmpty()) {
            name = target.section(u'/', -1);
            // A replaced executable reads "name (deleted)"; the process still runs that name.
            if (name.endsWith(QStringLiteral(" (deleted)")))
                name.chop(10);
        } else {
            name = nameFromCmdline(pidDir);
        }
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

}  // namespace platform
