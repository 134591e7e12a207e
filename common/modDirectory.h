#pragma once

#include <QString>

class QWidget;

// modDirectory
namespace common {

// Creates the folder `path` (a full path) with every missing level above it. True when the
// folder exists afterwards; a failure writes one record and answers false. The window would
// own any prompt of the system; none is raised here.
bool MakeDirectory(QWidget* hWnd, const QString& path);

}  // namespace common
