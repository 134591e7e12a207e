#pragma once

#include <QFont>

namespace platform {

// The programs ask for "Tahoma". Where it is not installed, a Persian face of similar width and
// line spacing stands in ("Noto Sans Arabic UI" first), rather than whatever the font
// configuration picks for Latin text. Takes effect once per process; later calls do nothing.
// Call it before any window asks for the face.
void substituteMissingFonts();

// The face the windows are designed in, at a size in pixels (a point size at 96 dpi times 4/3),
// with the stand-in above in place.
QFont tahomaFont(int pixelSize, bool bold = false);

// Qt's own Persian translation (qtbase_fa), so that the standard dialogs speak the programs'
// language. Call once after the application object exists; false when it is not installed.
bool loadPersianQtTranslation();

}  // namespace platform
