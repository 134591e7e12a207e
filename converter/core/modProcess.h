#pragma once

#include <QString>

// modProcess: whether the cafe server program runs on this machine.
namespace converter {

// The server program is recognised by this executable file name alone, in any letter case.
inline constexpr const char* kServerExeName = "Drevik Dadir Rovu.exe";

// True when some process of the machine, of any user, has the server's executable file name.
// False when the process list cannot be read, so the check never holds a run back for that.
bool CheckServerIsRun();
// The same on the process tree under procRoot (tests point it at a fake tree).
bool CheckServerIsRun(const QString& procRoot);

}  // namespace converter
