#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

// The demos without a display: the program's own main, with a driver that does the demo's job
// through its window as a user would, writes a screenshot when the result shows, says what the
// window shows, and closes the window, so that the program ends the way a close ends it.
namespace demodrive {

// One step: waits until ready holds, then acts. An act that may wait inside (a modal dialog, a
// run that pumps messages) is queued, so that the next step's wait goes on meanwhile.
struct Step {
    QString waitingFor;
    std::function<bool()> ready;
    std::function<void()> act;
};

// Runs the steps one after another once the program's event loop runs. A step that is not ready
// within limitMs in all ends the process with exit code 3, after a screenshot.
void runSteps(std::vector<Step> steps, int limitMs = 90000);

// Writes the whole virtual screen to the file $ROVU_DEMO_SHOT and says where.
void screenshot();

// The widget is on the screen: shown, and its window mapped and exposed by the display.
bool onScreen(QWidget* widget);

// Paints the window's pending changes onto the screen, then writes the screenshot.
void screenshotOf(QWidget* window);

// Writes the screenshot of the window's result, then closes the window from the event loop;
// `program` names it in the report.
void screenshotAndClose(const QString& program, QWidget* window);

// One line of the demo's report, on standard output at once (the programs end without
// flushing it).
void say(const QString& line);

// Runs act later, on its own, from the event loop.
void queued(std::function<void()> act);

// The program's window of that class, once it exists.
template <class T>
T* window()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w))
            return t;
    return nullptr;
}

}  // namespace demodrive
