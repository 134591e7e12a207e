#pragma once

#include <cstdint>

namespace recvagent {

// To the nearest integer, halves to even; clamped to the 64-bit range.
std::int64_t roundHalfEven(double value);

}  // namespace recvagent
