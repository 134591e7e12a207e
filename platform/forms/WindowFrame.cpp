#include "platform/forms/WindowFrame.h"

#include <QWidget>

namespace platform {

void setWindowFrame(QWidget* window, const WindowFrame& frame)
{
    // A tool window has no taskbar button and stays out of the window list. The customize hint
    // keeps the toolkit from adding the buttons it gives every window by default.
    Qt::WindowFlags flags = (frame.taskbarButton ? Qt::Window : Qt::Tool) | Qt::CustomizeWindowHint;
    if (frame.border == FrameBorder::None) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::WindowTitleHint;
        if (frame.border == FrameBorder::FixedSingle)
            flags |= Qt::MSWindowsFixedSizeDialogHint;
        if (frame.closeBox)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (frame.minimizeBox)
            flags |= Qt::WindowMinimizeButtonHint;
        if (frame.maximizeBox)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    window->setWindowFlags(flags);
}

}  // namespace platform
