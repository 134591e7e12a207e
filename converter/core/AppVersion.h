#pragma once

#include <QString>

#include <cstdint>

namespace converter {

// The number of an AppVer text: its dots removed and the rest read as a number the way the run
// time reads one (blanks skipped anywhere, an optional sign, digits up to the first other
// character, 0 without digits). So 2.9.7 is 297 and 2.10.0 is 2100. Throws PlatformError
// (Overflow) when the number does not fit in 16 bits.
std::int16_t VersionNumber(const QString& appVer);

}  // namespace converter
