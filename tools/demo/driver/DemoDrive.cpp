#include "DemoDrive.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace demodrive {

void say(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

void screenshot()
{
    const QString file = qEnvironmentVariable("ROVU_DEMO_SHOT");
    QScreen* screen = QGuiApplication::primaryScreen();
    if (file.isEmpty() || !screen)
        return;
    if (screen->grabWindow(0).save(file))
        say(QStringLiteral("Screenshot written: ") + file);
    else
        say(QStringLiteral("The screenshot could not be written to ") + file);
}

bool onScreen(QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return false;
    const QWindow* handle = widget->window()->windowHandle();
    return handle && handle->isExposed();
}

void screenshotOf(QWidget* window)
{
    // Painted at once, and the picture asked for afterwards on the same display connection, so
    // the display has drawn what the window shows before it is read back.
    window->repaint();
    screenshot();
}

void screenshotAndClose(const QString& program, QWidget* window)
{
    screenshotOf(window);
    say(program + QStringLiteral(": closing the window"));
    queued([window] { window->close(); });
}

void queued(std::function<void()> act)
{
    QTimer::singleShot(0, qApp, std::move(act));
}

void runSteps(std::vector<Step> steps, int limitMs)
{
    struct Run {
        std::vector<Step> steps;
        std::size_t next = 0;
        QElapsedTimer clock;
        bool busy = false;
    };
    auto run = std::make_shared<Run>();
    run->steps = std::move(steps);
    run->clock.start();
    auto* timer = new QTimer(qApp);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, qApp, [run, timer, limitMs] {
        // A tick inside an act's own wait does not start the next step before the act is done.
        if (run->busy)
            return;
        if (run->next >= run->steps.size()) {
            timer->stop();
            return;
        }
        Step& step = run->steps[run->next];
        if (!step.ready()) {
            if (run->clock.elapsed() > limitMs) {
                say(QStringLiteral("The demo gave up waiting for ") + step.waitingFor);
                screenshot();
                ::_exit(3);
            }
            return;
        }
        ++run->next;
        run->busy = true;
        step.act();
        run->busy = false;
    });
    // From the moment the event loop runs: the window has been made and shown by then.
    QTimer::singleShot(0, timer, qOverload<>(&QTimer::start));
}

}  // namespace demodrive
