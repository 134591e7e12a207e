#pragma once

#include <cstdint>

namespace common {

// The smaller of two counts: a when a < b, else b.
constexpr std::int32_t lngMIN(std::int32_t a, std::int32_t b)
{
    return a < b ? a : b;
}

}  // namespace common
