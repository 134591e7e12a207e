#pragma once

#include <QString>

#include <cstdint>

// ModShell
namespace common {

// What the shell answered, in the codes of its "open": above 32 the file was started or handed on.
inline constexpr std::int32_t SE_ERR_FNF = 2;           // the file is not there
inline constexpr std::int32_t SE_ERR_PNF = 3;           // the folder is not there
inline constexpr std::int32_t SE_ERR_ACCESSDENIED = 5;  // the file is there but cannot be started
inline constexpr std::int32_t SE_ERR_NOASSOC = 31;      // no program of the desktop takes the file
inline constexpr std::int32_t ShellStarted = 42;

// The text that goes with a code of ShellRun, for a log record.
QString shellAnswerText(std::int32_t answer);

// The shell's "open" of `file` (a bare name is looked for in `directory` alone), with `directory`
// as working directory: a file that may be executed is started with `parameters` (split as a
// command line is, never by a shell); any other file is handed to the desktop (xdg-open), which
// starts the program that the user chose for it. showCmd has no meaning for programs here.
// Never throws and waits for nothing.
std::int32_t ShellRun(const QString& directory, const QString& file, const QString& parameters, std::int32_t showCmd);

}  // namespace common
