#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>

namespace testsupport {

// True once the process handles `signal` itself. A program takes over SIGTERM only at the end of
// its start, so a test that sends it earlier would kill the process instead of asking it to close.
inline bool catchesSignal(qint64 pid, int signal = SIGTERM)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

}  // namespace testsupport
