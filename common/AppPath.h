#pragma once

#include <QString>

namespace common {

// The program's folder, always ending in the separator. Its records carry the class label of the
// program's copy of the module ("Module | frmMain" unless the program names another).
QString appPath();
QString appPath(const QString& classLabel);

// The folder `levels` levels above `path`, ending in the platform separator; "" for an empty path.
QString GetParentPath(const QString& path, const QString& separator, int levels);

}  // namespace common
