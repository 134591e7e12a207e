#pragma once

#include <QString>

class QComboBox;

namespace platform {

// Names a combo box for screen readers by what it chooses, its chosen item being its value, its
// text and the selected item of the list it opens, from the start and after every change. On this
// platform the toolkit names a combo box by its current item, so a reader would say "MB" and never
// what the list is for, and selects the item in the list only once the list is opened. Call before
// the box is first asked about.
void nameComboBox(QComboBox* box, const QString& name);

}  // namespace platform
