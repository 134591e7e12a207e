#pragma once

#include <QString>

namespace common {

// The program's folder, always ending in the separator.
QString appPath();

// The folder `levels` levels above `path`, ending in the platform separator; "" for an empty path.
QString GetParentPath(const QString& path, const QString& separator, int levels);

}  // namespace common
