#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

// The program's argument text: its arguments (program name left out) joined with single blanks.
QString argumentText(const QStringList& arguments);
// The first of those arguments, "" when there is none.
QString firstArgument(const QStringList& arguments);

// What every window of the programs needs from the application, called once right after the
// application object exists: Qt's own texts (text boxes' context menus, standard dialogs) in
// Persian, the application's direction right to left, and pop-up lists that open on the side
// their right-to-left window reads from.
// False when the Persian translation is not installed; the lists are mended all the same.
bool preparePersianWindows();

// For a program that never shows a window: where there is no display (and no platform is named),
// it runs on the offscreen platform. Call before the application object is made.
void useOffscreenWithoutDisplay();

// From now on SIGTERM, SIGINT and SIGHUP ask the window to close, as its close box does.
void closeOnSignals(QWidget* window);

// Places the window, at its present size, in the middle of the primary screen's work area.
void centreOnScreen(QWidget* window);

}  // namespace platform
