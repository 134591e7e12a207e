#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A custom resource carried inside the program, by type and id: the Qt resource
// ":/resources/<TYPE>/<id>". Throws PlatformError when the program has none.
QByteArray loadResource(const QString& type, const QString& id);

}  // namespace platform
