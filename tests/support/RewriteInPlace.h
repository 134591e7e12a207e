#pragma once

#include "support/Eventually.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// The replacement's bytes and the target's state before it is written over; false when either
// cannot be read.
inline bool prepareOverwrite(const QString& path, const QString& replacement, struct stat& before, QByteArray& bytes)
{
    QFile source(replacement);
    if (::stat(QFile::encodeName(path).constData(), &before) != 0 || !source.open(QIODevice::ReadOnly))
        return false;
    bytes = source.readAll();
    return true;
}

inline bool changeTimeMoved(const struct stat& before, const struct stat& after)
{
    return after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec;
}

// Writes the replacement's bytes over the file at path, as cp onto an existing name does: the
// same inode, and the size and the modification time the file had. Only the change time, which
// no writer can set, tells; it is moved on until it differs from the one before. False when the
// two files differ in size or a step fails.
inline bool rewriteInPlaceKeepingSizeAndTime(const QString& path, const QString& replacement)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    QByteArray bytes;
    if (!prepareOverwrite(path, replacement, before, bytes))
        return false;
    if (bytes.size() != before.st_size)
        return false;
    QFile target(path);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(bytes) != bytes.size())
        return false;
    target.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return eventually([&] {
        struct stat after {};
        if (::utimensat(AT_FDCWD, name.constData(), times, 0) != 0 || ::stat(name.constData(), &after) != 0)
            return false;
        return after.st_ino == before.st_ino && after.st_size == before.st_size &&
               after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec &&
               changeTimeMoved(before, after);
    });
}

// Writes the replacement's bytes over the file at path from its start without truncating it, as
// dd conv=notrunc and rsync --inplace do: the same inode, and whatever lies past the new bytes
// stays. Written again until the change time differs from the one before, as it does for a
// writer a moment later. False when a step fails.
inline bool overwriteInPlace(const QString& path, const QString& replacement)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    QByteArray bytes;
    if (!prepareOverwrite(path, replacement, before, bytes))
        return false;
    return eventually([&] {
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool whole = ::pwrite(fd, bytes.constData(), bytes.size(), 0) == bytes.size();
        ::close(fd);
        struct stat after {};
        return whole && ::stat(name.constData(), &after) == 0 && after.st_ino == before.st_ino &&
               changeTimeMoved(before, after);
    });
}

}  // namespace testsupport
