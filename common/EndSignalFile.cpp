#include "common/EndSignalFile.h"

#include <QFile>
#include <QFileInfo>

namespace common {

bool takeEndSignal(const QString& path)
{
    // A link or a folder of that name counts as the signal too: only its presence matters.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return false;
    QFile::remove(path);
    return true;
}

}  // namespace common
