#pragma once

class QWidget;

namespace platform {

// The frame a form's design gives its window: its border and the buttons in its title bar.
enum class FrameBorder {
    None,         // no title bar, no border
    FixedSingle,  // a title bar and a border the user cannot drag; the form fixes its size
    Sizable,      // a title bar and a border the user can drag
};

struct WindowFrame {
    FrameBorder border = FrameBorder::FixedSingle;
    bool closeBox = true;  // with the window menu
    bool minimizeBox = false;
    bool maximizeBox = false;
    bool taskbarButton = true;
};

// Asks the window manager for exactly that frame: no button, border or taskbar entry beyond what
// it names, whatever the toolkit would add by default. Call from the form's constructor, before
// the window is first shown.
void setWindowFrame(QWidget* window, const WindowFrame& frame);

}  // namespace platform
