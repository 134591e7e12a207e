#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace platform {

// The application's help file. F1 in a window given to installHelpKey opens it through the
// desktop; nothing checks beforehand that it exists.
void setHelpFile(const QString& path);
QString helpFile();
void installHelpKey(QWidget* window);

// Opens the help file now; false when the desktop could not open it.
bool showHelp();

// Test seam: what opens the file's URL (by default the desktop's handler for it).
void setHelpOpener(std::function<bool(const QUrl&)> opener);

}  // namespace platform
