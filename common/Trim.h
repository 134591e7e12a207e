#pragma once

#include <QString>

namespace common {

// Removes blanks at both ends, as the run time's Trim does: tabs and line breaks count as text.
QString trimBlanks(const QString& text);

}  // namespace common
