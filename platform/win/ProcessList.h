#pragma once

#include <QStringList>

namespace platform {

// The executable file name of every process on the machine, of every user: the basename of
// /proc/PID/exe where it can be read, else of the first word of /proc/PID/cmdline. Never comm,
// which cuts names at 15 characters. procRoot lets tests point it at a fake tree.
QStringList processExecutableNames(const QString& procRoot = QStringLiteral("/proc"));

}  // namespace platform
