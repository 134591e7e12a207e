#pragma once

class QWidget;

// modShowInTaskBar
namespace common {

// Gives the window a taskbar button or takes it away; the window is hidden while its kind
// changes and is shown normally afterwards. Each failing step is one error record.
void ShowInTheTaskbar(QWidget* window, bool visible);

}  // namespace common
