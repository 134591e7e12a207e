#include "common/Pause.h"

#include "support/FakeClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Posts a key press to the window; only a pump delivers it.
void postKey(QWidget& window, char ch)
{
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(QChar(ch))));
}

TEST(WaitSeconds, PostedEventsMoveTimeAndThePauseEndsWhenItHasPassed)
{
    testsupport::FakeClock clock;
    const std::int64_t start = clock.monotonicMs();
    int ticks = 0;
    QObject context;
    // Each handled posted event moves the clock 10 ms and posts the next one.
    std::function<void()> tick = [&] {
        ++ticks;
        clock.advanceMs(10);
        QMetaObject::invokeMethod(&context, tick, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&context, tick, Qt::QueuedConnection);

    common::WaitSeconds(1.0, clock);

    const std::int64_t elapsed = clock.monotonicMs() - start;
    EXPECT_GE(elapsed, 1000);  // never early
    EXPECT_LE(elapsed, 1020);  // and over soon after the time
    EXPECT_GE(ticks, 100);
}

TEST(WaitSeconds, TimersAndInputAreHandledDuringThePause)
{
    testsupport::FakeClock clock;
    const std::int64_t start = clock.monotonicMs();
    QLineEdit window;
    window.show();
    postKey(window, 'a');
    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        clock.advanceMs(50);
    });
    timer.start();

    common::WaitSeconds(0.3, clock);

    EXPECT_GE(clock.monotonicMs() - start, 300);
    EXPECT_GE(ticks, 6);
    EXPECT_EQ(window.text(), QStringLiteral("a"));
}

TEST(WaitSeconds, ZeroOrLessReturnsAtOnceWithoutHandlingMessages)
{
    testsupport::FakeClock clock;  // never moves: a pause that waited would not end
    QLineEdit window;
    window.show();
    postKey(window, 'b');
    common::WaitSeconds(0, clock);
    common::WaitSeconds(-1.5, clock);
    EXPECT_EQ(window.text(), QString());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(window.text(), QStringLiteral("b"));
}

TEST(WaitSeconds, FractionsOfASecondOnTheRealClock)
{
    QElapsedTimer elapsed;
    elapsed.start();
    common::WaitSeconds(0.2);
    EXPECT_GE(elapsed.elapsed(), 200);
}

}  // namespace
