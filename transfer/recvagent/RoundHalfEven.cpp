#include "transfer/recvagent/RoundHalfEven.h"

#include <cmath>
#include <limits>

namespace recvagent {

std::int64_t roundHalfEven(double value)
{
    constexpr double kLimit = 9.2e18;  // inside the 64-bit range, far beyond any port or size
    if (std::isnan(value))
        return 0;
    if (value >= kLimit)
        return std::int64_t(kLimit);
    if (value <= -kLimit)
        return -std::int64_t(kLimit);
    return std::int64_t(std::nearbyint(value));  // the default rounding mode takes halves to even
}

}  // namespace recvagent
