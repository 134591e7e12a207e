#pragma once

#include <QString>

#include <optional>

namespace common {

// The number a text begins with, as the programs read their number fields: blanks, tabs and line feeds
// anywhere are skipped; an optional sign and digits with one "." are taken, whatever the user's
// locale; reading stops at the first other character (an exponent too). Empty when no digit
// comes first. A number too large for a double reads as an infinity, for the caller to refuse.
std::optional<double> leadingNumber(const QString& text);

// The same, 0 when the text begins with no number.
double Val(const QString& text);

}  // namespace common
