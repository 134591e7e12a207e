#pragma once

#include <QRect>
#include <QSize>

// The window's designed pixels (twips / 15), from the left and top of the client area.
namespace dialuphelp::layout {

inline constexpr QSize WindowClient{307, 187};

// Below the client area: never seen, pressed by Esc.
inline constexpr QRect btnUnload{136, 384, 2, 9};
inline constexpr QRect txtCode{18, 8, 235, 22};
inline constexpr QRect UpDown1{2, 8, 18, 22};
inline constexpr QRect txtDescription{2, 38, 303, 147};
inline constexpr QRect lblCode{250, 8, 54, 20};
// Between the description box's frame and its text.
inline constexpr int DescriptionMargin = 1;

inline constexpr int CodeMaxLength = 8;
inline constexpr int CodeMinimum = 600;
inline constexpr int CodeMaximum = 800;
inline constexpr int StartCode = 691;

// 9 pt and 9.75 pt at 96 dpi.
inline constexpr int SmallFont = 12;
inline constexpr int LargeFont = 13;

}  // namespace dialuphelp::layout
