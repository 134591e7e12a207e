#pragma once

class QWidget;

namespace platform {

// A status bar pane as an element of its own for screen readers and every other accessibility
// client: its name and value are the text it shows without the blanks that pad it (a progress
// pane also gives its position),
// whatever accessible name the window gave the control, which becomes its description.
// Call before the pane is first asked about.
void exposeStatusPane(QWidget* pane);

// Tells the accessibility clients that the pane's text changed.
void announceStatusPaneChange(QWidget* pane);

}  // namespace platform
