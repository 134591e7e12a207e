#pragma once

#include <QDateTime>

#include <cstdint>

namespace platform {

// Wall time and a monotonic count, behind one interface so tests can move time themselves.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;             // local date and time of the system clock
    virtual std::int64_t monotonicMs() const = 0;  // never wraps, ignores changes of the system time
    // The second of now(), counted from 1970 in UTC. Cheap where now() is not (a local date and
    // time looks up the time zone), so that a caller can read now() once per second.
    virtual std::int64_t secondsSinceEpoch() const { return now().toSecsSinceEpoch(); }
};

// The real clock of the machine.
Clock& systemClock();

}  // namespace platform
