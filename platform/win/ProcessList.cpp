#include "platform/win/ProcessList.h"

#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace platform {
namespace {

constexpr qint64 kMaxCmdlineBytes = qint64(64) * 1024;

// The first argument as the process gave it: up to the first NUL. A process that rewrote its
// title may use blanks, which stay part of it.
QString firstArgument(const QString& pidDir)
{
    QFile f(pidDir + QStringLiteral("/cmdline"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray raw = f.read(kMaxCmdlineBytes);
    const qsizetype end = raw.indexOf('\0');
    return QString::fromLocal8Bit(raw.left(end < 0 ? raw.size() : end));
}

QString exeName(const QString& pidDir)
{
    const QString target = QFileInfo(pidDir + QStringLiteral("/exe")).symLinkTarget();
    if (target.isEmpty())
        return {};
    QString name = target.section(u'/', -1);
    // A replaced executable reads "name (deleted)"; the process still runs that name.
    if (name.endsWith(QStringLiteral(" (deleted)")))
        name.chop(10);
    return name;
}

// The numbered folders of the tree, one per process.
QStringList processFolders(const QString& procRoot)
{
    const QDir root(procRoot);
    if (!root.exists())
        throw PlatformError(errnum::Fail, QStringLiteral("ProcessList"),
                            QStringLiteral("The process list cannot be read."));
    QStringList folders;
    for (const QString& entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (isPid)
            folders.append(root.filePath(entry));
    }
    return folders;
}

}  // namespace

QStringList processExecutableNames(const QString& procRoot)
{
    QStringList names;
    for (const QString& pidDir : processFolders(procRoot)) {
        QString name = exeName(pidDir);
        if (name.isEmpty())
            name = firstArgument(pidDir).section(u'/', -1);
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

std::vector<ProcessNames> processNames(const QString& procRoot)
{
    std::vector<ProcessNames> processes;
    for (const QString& pidDir : processFolders(procRoot)) {
        const QString argument = firstArgument(pidDir);
        const qsizetype cut = std::max(argument.lastIndexOf(u'/'), argument.lastIndexOf(u'\\'));
        processes.push_back({exeName(pidDir), argument.mid(cut + 1)});
    }
    return processes;
}

}  // namespace platform
