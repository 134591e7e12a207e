#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

namespace platform {

// Progress on a window's taskbar button: a value of 0 to 100 and a state. The desktop has no
// common interface for it, so the value is drawn as a bar across the window's icon, which the
// taskbar shows; value and state are kept for whoever asks.
class TaskbarProgress {
public:
    // The states, numbered as the taskbar numbers them.
    enum State : int { NoProgress = 0, Indeterminate = 1, Normal = 2, Error = 4, Paused = 8 };

    void setWindow(QWidget* window) { m_window = window; }
    // Clamped to 0..100.
    void setProgressValue(int value);
    // Any other number shows no progress.
    void setProgressState(int state);
    int value() const { return m_value; }
    int state() const { return m_state; }

private:
    void show();
    // The window shows what this drew last, so an unchanged figure needs no drawing.
    bool shownIsCurrent() const;

    QPointer<QWidget> m_window;
    QIcon m_plainIcon;      // the window's icon without the bar
    qint64 m_shownKey = 0;  // cache key of the icon this drew, to notice a new icon set from outside
    int m_value = 0;
    int m_state = NoProgress;
};

}  // namespace platform
