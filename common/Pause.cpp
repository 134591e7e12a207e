#include "common/Pause.h"

#include "platform/forms/MessagePump.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace common {
namespace {

// Long enough to leave the processor alone, short enough that input and timers feel immediate.
constexpr std::int64_t kMaxNapMs = 5;

}  // namespace

void WaitSeconds(double seconds, const platform::Clock& clock)
{
    if (!(seconds > 0))
        return;
    const std::int64_t start = clock.monotonicMs();
    // Whole milliseconds, rounded up. The clock counts whole milliseconds too, so its reading
    // must pass the length, not just reach it, before the time has surely passed.
    const std::int64_t lengthMs = static_cast<std::int64_t>(std::ceil(std::min(seconds, 1e12) * 1000.0));
    for (;;) {
        platform::pumpMessages();
        const std::int64_t remaining = start + lengthMs + 1 - clock.monotonicMs();
        if (remaining <= 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(kMaxNapMs, remaining)));
    }
}

}  // namespace common
