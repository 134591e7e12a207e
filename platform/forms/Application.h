#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

// The program's argument text: its arguments (program name left out) joined with single blanks.
QString argumentText(const QStringList& arguments);
// The first of those arguments, "" when there is none.
QString firstArgument(const QStringList& arguments);

// For a program that never shows a window: where there is no display (and no platform is named),
// it runs on the offscreen platform. Call before the application object is made.
void useOffscreenWithoutDisplay();

// From now on SIGTERM, SIGINT and SIGHUP ask the window to close, as its close box does.
void closeOnSignals(QWidget* window);

// Places the window, at its present size, in the middle of the primary screen's work area.
void centreOnScreen(QWidget* window);

}  // namespace platform
