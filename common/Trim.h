#pragma once

#include <QString>

namespace common {

// Removes blanks at both ends, as the run time's Trim does: tabs and line breaks count as text.
QString trimBlanks(const QString& text);

// Removes every character of code 32 and below at both ends: blanks, tabs, line breaks and the
// other control characters.
QString trimControl(const QString& text);

}  // namespace common
