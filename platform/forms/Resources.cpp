/*
 * Reads a whole embedded resource into memory. The type and id form its path, and a failed open
 * becomes a PlatformError that names both.
 */
#include "platform/forms/Resources.h"

#include "platform/PlatformError.h"

#include <QFile>

namespace platform {

QByteArray loadResource(const QString& type, const QString& id)
{
    QFile f(QStringLiteral(":/resources/%1/%2").arg(type, id));
    if (!f.open(QIODevice::ReadOnly))
        throw PlatformError(
            1813, QStringLiteral("LoadResData"),
            QStringLiteral("The specified resource type cannot be found in the image file: %1 %2").arg(type, id));
    return f.readAll();
}

}  // namespace platform
