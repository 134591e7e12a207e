#pragma once

#include "platform/win/Clock.h"

namespace common {

// Pauses for `seconds` (fractions allowed) on the monotonic clock while the window goes on
// handling its messages. Zero or less returns at once without handling any.
void WaitSeconds(double seconds, const platform::Clock& clock = platform::systemClock());

}  // namespace common
