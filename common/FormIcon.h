#pragma once

#include <QString>

class QWidget;

// mFormIcon32bit
namespace common {

// Sets the window's small and big icon from entry 0 of the ICO file carried as the program's
// resource of that type and id. An image that lies outside the resource is refused with one record.
void getMeICON(QWidget* window, const QString& resId, const QString& resType);

}  // namespace common
