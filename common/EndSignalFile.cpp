#include "common/EndSignalFile.h"

#include "common/ErrorLog.h"
#include "platform/PlatformError.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>

#include <cstdio>

#include <sys/stat.h>

namespace common {
namespace {

// The names a folder stands at that have been refused; one is forgotten once the folder is gone.
QSet<QString>& refusedNames()
{
    static QSet<QString> names;
    return names;
}

}  // namespace

bool takeEndSignal(const QString& path, const EndSignalRefusal& refused)
{
    // The entry itself: a link is a signal whatever it points to, and deleting it removes the link.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        refusedNames().remove(path);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        if (!refusedNames().contains(path)) {
            refusedNames().insert(path);
            if (refused)
                refused(QStringLiteral("%1 is a folder, not an end signal file: it is not taken as the signal to end, "
                                       "and the program goes on")
                            .arg(path));
        }
        return false;
    }
    refusedNames().remove(path);
    QFile::remove(path);
    return true;
}

EndSignalRefusal recordEndSignalRefusal(const QString& procName, const QString& classLabel)
{
    return [procName, classLabel](const QString& why) {
        WriteErrorLog(platform::errnum::PathFileAccess, QStringLiteral("EndSignalFile"), why, procName, classLabel);
    };
}

EndSignalRefusal sayEndSignalRefusal()
{
    return [](const QString& why) {
        const QString text = QCoreApplication::applicationName() + QStringLiteral(": ") + why + u'\n';
        std::fputs(text.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    };
}

}  // namespace common
