#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace recvagent {

// The number a text begins with: spaces, tabs and line feeds anywhere are skipped, a sign and
// "." as decimal point are taken, reading stops at the first other character. Empty when the
// text begins with no digit.
std::optional<double> leadingNumber(const QString& text);

// To the nearest integer, halves to even; clamped to the 64-bit range.
std::int64_t roundHalfEven(double value);

}  // namespace recvagent
