#pragma once

#include "platform/win/Clock.h"

#include <QDateTime>

#include <cstdint>
#include <utility>

namespace testsupport {

// A clock that stands still until the test moves it; both readings move together.
class FakeClock final : public platform::Clock {
public:
    explicit FakeClock(QDateTime now = QDateTime(QDate(2015, 12, 26), QTime(10, 0)), std::int64_t monotonicMs = 1000)
        : m_now(std::move(now)), m_monotonicMs(monotonicMs)
    {
    }

    QDateTime now() const override { return m_now; }
    std::int64_t monotonicMs() const override { return m_monotonicMs; }

    void advanceMs(std::int64_t ms)
    {
        m_monotonicMs += ms;
        m_now = m_now.addMSecs(ms);
    }
    void setNow(const QDateTime& now) { m_now = now; }

private:
    QDateTime m_now;
    std::int64_t m_monotonicMs;
};

}  // namespace testsupport
