#pragma once

// modExitCurrentProcess
namespace common {

// Ends the process at once with exit code 1: no destructors, no atexit handlers, no further
// window events. Files the caller still holds are closed by the system.
[[noreturn]] void GetExitCurrentProcessX();

}  // namespace common
