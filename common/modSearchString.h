#pragma once

#include <QString>

#include <cstdint>

// modSearchString
namespace common {

// The text between the first start marker that begins at or after `start` (counted from 1) and
// the first end marker after it; "" when either is missing or nothing lies between them.
// compare 0 matches exactly, any other value ignores letter case; the result keeps its own case.
QString InStrBetween(const QString& text, const QString& startMarker, const QString& endMarker, std::int32_t start,
                     std::int32_t compare);

}  // namespace common
