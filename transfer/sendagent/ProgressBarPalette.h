#pragma once

#include <QColor>
#include <QPalette>

class QProgressBar;

namespace sendagent {

// The contrast ratio of two colours by their relative luminance: 1 (none) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// The least contrast the bar's text keeps over its filled and its unfilled part.
inline constexpr double kMinTextContrast = 4.5;

// The bar's palette from the one it would inherit: the style draws the text in one colour over
// the fill and in another beside it, and in a right-to-left window it mixes up which part is
// which. So one text colour is used for both, black or white, whichever reads better, and the
// fill and the groove are moved toward the opposite end until it reads over both.
QPalette readableProgressPalette(QPalette palette);
// The same, then checked on what the style draws of a bar like `like` and corrected where it
// draws the colours otherwise than the palette holds them.
QPalette readableProgressPalette(const QProgressBar& like, QPalette palette);

}  // namespace sendagent
