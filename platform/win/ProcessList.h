#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace platform {

// The executable file name of every process on the machine, of every user: the basename of
// /proc/PID/exe where it can be read, else of the first word of /proc/PID/cmdline. Never comm,
// which cuts names at 15 characters. procRoot lets tests point it at a fake tree.
QStringList processExecutableNames(const QString& procRoot = QStringLiteral("/proc"));

// The two names a process goes by. A program started through a symbolic link, under another
// argv[0] or by a Windows loader (whose processes carry the Windows path of the program as
// their first argument) shows its own name only in the second.
struct ProcessNames {
    QString exeName;    // basename of /proc/PID/exe; empty when it cannot be read
    QString argv0Name;  // the first argument's last component after "/" or "\"; empty when none
};
// Every process on the machine, of every user. Throws PlatformError when there is no list.
std::vector<ProcessNames> processNames(const QString& procRoot = QStringLiteral("/proc"));

}  // namespace platform
