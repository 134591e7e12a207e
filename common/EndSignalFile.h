#pragma once

#include <QString>

namespace common {

// A file whose presence in a program's folder tells the program to end. Its content is never
// read. True when the file was there; it is deleted then, whether or not that succeeds.
bool takeEndSignal(const QString& path);

}  // namespace common
