#pragma once

#include <QColor>
#include <QRect>
#include <QSize>

// The strip's designed sizes, in pixels at 96 dpi, and its colours.
namespace vtxstartup::layout {

inline constexpr QSize Strip(288, 19);
inline constexpr QRect lbl1(5, 2, 280, 13);
inline constexpr int TwipsPerPixel = 15;

inline constexpr QColor StripColour(64, 64, 64);
inline constexpr QColor TextColour(224, 224, 224);
inline constexpr int LabelFontPixels = 11;  // Tahoma 8.25 pt bold

inline constexpr int CountdownSeconds = 30;
inline constexpr int TickMs = 1000;

}  // namespace vtxstartup::layout
