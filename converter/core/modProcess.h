#pragma once

#include <QString>

// modProcess: whether the cafe server program runs on this machine.
namespace converter {

// The server program is recognised by this file name, in any letter case: the name of a
// process's executable, or the last component of its first argument.
inline constexpr const char* kServerExeName = "Drevik Dadir Rovu.exe";

// True when some process of the machine, of any user, goes by the server's file name.
// False when the process list cannot be read, so the check never holds a run back for that.
bool CheckServerIsRun();
// The same on the process tree under procRoot (tests point it at a fake tree).
bool CheckServerIsRun(const QString& procRoot);

}  // namespace converter
