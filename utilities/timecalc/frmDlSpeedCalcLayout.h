#pragma once

#include <QRect>

// Designed places of the TimeCalc window, in pixels at 96 dpi from the client area's top left.
namespace timecalc::layout {

inline constexpr QSize WindowClient(305, 88);        // the status bar included
inline constexpr QRect btnUnload(188, 338, 13, 15);  // below the client area, never seen
inline constexpr QRect PushButton1(4, 4, 55, 55);
inline constexpr QRect txtSpeed(148, 34, 87, 22);
inline constexpr QRect txtSize(148, 8, 87, 22);
inline constexpr QRect cbSize(82, 8, 63, 22);
inline constexpr QRect cbSpeed(82, 34, 63, 22);
inline constexpr QRect lblFileSize(230, 8, 70, 18);
inline constexpr QRect lblDlSpeed(246, 34, 54, 18);

// The unit each list shows when the window opens, by index: MB and KBPS.
inline constexpr int SizeUnitAtStart = 2;
inline constexpr int SpeedUnitAtStart = 1;

// 9 pt and 9.75 pt at 96 dpi; the status bar's 10 pt.
inline constexpr int WindowFontPx = 12;
inline constexpr int ControlFontPx = 13;
inline constexpr int StatusFontPt = 10;
// A sentence wider than the result pane is drawn smaller, down to this, rather than cut off.
inline constexpr qreal SmallestStatusFontPt = 7;

}  // namespace timecalc::layout
