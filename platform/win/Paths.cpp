/*
 * Finds the running program's folder and tells whether a path names something or a folder.
 */
#include "platform/win/Paths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace platform {

QString executableFolder()
{
    // applicationDirPath needs an application object; /proc/self/exe does not.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    QString dir = QFileInfo(exe.symLinkTarget()).absolutePath();
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    return dir;
}

bool fileExists(const QString& path)
{
    // An empty path is no name; a link whose target is gone counts as absent.
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool folderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

}  // namespace platform
