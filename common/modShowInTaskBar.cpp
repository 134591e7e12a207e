/*
 * Changes a window's type in three trapped steps: hide, set the flags, show again.
 */
#include "common/modShowInTaskBar.h"

#include "common/Trap.h"
#include "platform/PlatformError.h"

#include <QWidget>

namespace common {

void ShowInTheTaskbar(QWidget* window, bool visible)
{
    Trap trap(QStringLiteral("ShowInTheTaskbar"), QStringLiteral("Module | modShowInTaskBar"));
    // Called first in each step, so a null window throws inside the trap before it is used.
    auto needWindow = [window] {
        if (!window)
            throw platform::PlatformError(1400, QStringLiteral("modShowInTaskBar"),
                                          QStringLiteral("Invalid window handle."));
    };
    trap.step([&] {
        needWindow();
        window->hide();
    });
    // A tool window gets no taskbar button from the desktop; a normal top-level window does.
    trap.step([&] {
        needWindow();
        // Clears only the type bits; hints such as staying on top are kept.
        const Qt::WindowFlags hints = window->windowFlags() & ~Qt::WindowType_Mask;
        window->setWindowFlags(hints | (visible ? Qt::Window : Qt::Tool));
    });
    trap.step([&] {
        needWindow();
        // Must come last, because setWindowFlags hides the widget.
        window->showNormal();
    });
}

}  // namespace common
