#pragma once

#include <QString>

#include <functional>

namespace common {

// Told why what stands at an end signal's name is not taken as the signal.
using EndSignalRefusal = std::function<void(const QString& why)>;

// A file whose presence in a program's folder tells the program to end. Its content is never
// read. True when the file was there; it is deleted then, whether or not that succeeds. Any entry
// that can be deleted counts (a link, a pipe); a folder does not: it is no file, and since it
// cannot be deleted as one it would end the program at every start. `refused` is told of such a
// folder once, and again only after the name was free of it.
bool takeEndSignal(const QString& path, const EndSignalRefusal& refused = {});

// The refusal as one error log record of the procedure, for a program that keeps a log.
EndSignalRefusal recordEndSignalRefusal(const QString& procName, const QString& classLabel);
// The refusal on the standard error, for a program that keeps no log.
EndSignalRefusal sayEndSignalRefusal();

}  // namespace common
