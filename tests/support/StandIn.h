#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QTest>

namespace testsupport {

// Writes an executable script that records its working directory and its arguments, one a line,
// into `record`. It never goes through a shell of ours: what it records is what it was given.
inline bool writeStandIn(const QString& path, const QString& record)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write("#!/bin/sh\nout='" + QFile::encodeName(record) +
            "'\n"
            "pwd > \"$out.part\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part\"; done\n"
            "mv \"$out.part\" \"$out\"\n");
    f.close();
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The lines a stand-in recorded (its folder first, then its arguments), waiting up to timeoutMs.
inline QStringList waitForRecord(const QString& record, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!QFile::exists(record) && !deadline.hasExpired())
        QTest::qWait(20);
    QFile f(record);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace testsupport
