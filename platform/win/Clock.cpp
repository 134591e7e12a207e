/*
 * Reads the machine's time through Qt, the C library and the steady clock; systemClock hands
 * callers one shared object that keeps no state.
 */
#include "platform/win/Clock.h"

#include <chrono>
#include <ctime>

namespace platform {
namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::int64_t secondsSinceEpoch() const override { return static_cast<std::int64_t>(std::time(nullptr)); }
    std::int64_t monotonicMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

}  // namespace

Clock& systemClock()
{
    // Built once, on the first call, even when threads race.
    static SystemClock clock;
    return clock;
}

}  // namespace platform
