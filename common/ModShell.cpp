/*
 * Opens a file by starting it directly or passing it to xdg-open, and turns the answer codes into
 * log text. ShellRun checks the folder, then the name, then the file, so its code names the first
 * thing found missing.
 */
#include "common/ModShell.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace common {

QString shellAnswerText(std::int32_t answer)
{
    switch (answer) {
    case SE_ERR_FNF:
        return QStringLiteral("The system cannot find the file specified.");
    case SE_ERR_PNF:
        return QStringLiteral("The system cannot find the path specified.");
    case SE_ERR_ACCESSDENIED:
        return QStringLiteral("The file cannot be started.");
    case SE_ERR_NOASSOC:
        return QStringLiteral("No application is associated with the specified file.");
    default:
        // Covers the 0 that ShellRun gives after an exception; codes above 32 mean success and get
        // no text.
        return answer > 32 ? QString() : QStringLiteral("The file cannot be opened.");
    }
}

std::int32_t ShellRun(const QString& directory, const QString& file, const QString& parameters, std::int32_t /*showCmd*/)
{
    try {
        const QString workDir = directory.isEmpty() ? QDir::currentPath() : directory;
        if (!QFileInfo(workDir).isDir())
            return SE_ERR_PNF;
        if (file.isEmpty())
            return SE_ERR_FNF;
        // An absolute path, so that no name is ever read as an option of the program it goes to.
        const QFileInfo target(QDir(workDir).absoluteFilePath(file));
        if (!target.exists())
            return SE_ERR_FNF;
        const QString path = target.absoluteFilePath();

        // Folders usually carry the execute permission too; isFile sends them on to xdg-open.
        if (target.isFile() && target.isExecutable())
            return QProcess::startDetached(path, QProcess::splitCommand(parameters), workDir) ? ShellStarted
                                                                                              : SE_ERR_ACCESSDENIED;
        // Nothing waits for xdg-open, so ShellStarted means only that it was launched, not that
        // the file opened.
        return QProcess::startDetached(QStringLiteral("xdg-open"), {path}, workDir) ? ShellStarted : SE_ERR_NOASSOC;
    } catch (...) {
        return 0;  // out of memory and the like: the caller goes on
    }
}

}  // namespace common
