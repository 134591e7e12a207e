/*
 * Opens a file by name, checks on the open descriptor that it is a regular file, then reads or
 * appends through that same descriptor. The constructor does the opening and the check, so an
 * existing object holds an open descriptor until its destructor closes it. Failures are thrown as
 * PlatformError.
 */
#include "platform/win/PlainFile.h"

#include "platform/PlatformError.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const QString kSource = QStringLiteral("PlainFile");

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int openFlags(PlainFile::Mode mode)
{
    constexpr int kCommon = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    const bool reads = mode == PlainFile::Mode::Read || mode == PlainFile::Mode::ReadOrCreate;
    // O_APPEND puts each write at the file's current end, even when another process has lengthened
    // it since the open.
    return kCommon | (reads ? O_RDONLY : O_WRONLY | O_APPEND);
}

bool creates(PlainFile::Mode mode)
{
    return mode == PlainFile::Mode::ReadOrCreate || mode == PlainFile::Mode::AppendOrCreate;
}

}  // namespace

PlainFile::PlainFile(const QString& path, Mode mode) : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    m_fd = ::open(name.constData(), openFlags(mode));
    // The plain open comes first, so m_created is true only when the exclusive open made the file.
    // A link to a missing target gets ENOENT, EEXIST, then ENOENT again, and is reported as
    // FileNotFound.
    if (m_fd < 0 && errno == ENOENT && creates(mode)) {
        m_fd = ::open(name.constData(), openFlags(mode) | O_CREAT | O_EXCL, 0666);
        m_created = m_fd >= 0;
        if (m_fd < 0 && errno == EEXIST)  // made by another at this moment: it is theirs to check
            m_fd = ::open(name.constData(), openFlags(mode));
    }
    if (m_fd < 0) {
        // Saved at once, since building the message may change errno.
        const int error = errno;
        // A writer-only open of a named pipe that nobody reads fails with ENXIO rather than waits.
        throw PlatformError(error == ENOENT ? errnum::FileNotFound : errnum::PathFileAccess, kSource,
                            QStringLiteral("Cannot open %1: %2")
                                .arg(path, error == ENXIO ? QStringLiteral("it is no regular file") : errnoText(error)));
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        fail(errnoText(errno));
    if (!S_ISREG(st.st_mode))
        fail(QStringLiteral("it is no regular file"));
}

PlainFile::~PlainFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void PlainFile::fail(const QString& why) const
{
    throw PlatformError(errnum::PathFileAccess, kSource, QStringLiteral("Cannot use %1: %2").arg(m_path, why));
}

QByteArray PlainFile::readAll(qint64 maxBytes) const
{
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        fail(errnoText(errno));
    if (st.st_size > maxBytes)
        fail(QStringLiteral("it holds %1 bytes, more than the %2 it may").arg(st.st_size).arg(maxBytes));
    // Read up to one byte past the bound, so a file that grew since its size was taken is seen.
    QByteArray bytes(static_cast<qsizetype>(st.st_size) + 1, Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes)
                fail(QStringLiteral("it holds more than the %1 bytes it may").arg(maxBytes));
            // Here filled is at most maxBytes, so the buffer grows but never past maxBytes + 1.
            // With a bound of 1000 and a full buffer of 11 bytes, the new size is 1001.
            bytes.resize(static_cast<qsizetype>(std::min<qint64>(filled * 2 + 4096, maxBytes + 1)));
        }
        // The explicit offset leaves the file position alone, so a repeated call starts at byte 0
        // again.
        const ssize_t got =
            ::pread(m_fd, bytes.data() + filled, static_cast<std::size_t>(bytes.size() - filled), filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(errnoText(errno));
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maxBytes)
        fail(QStringLiteral("it holds more than the %1 bytes it may").arg(maxBytes));
    bytes.truncate(static_cast<qsizetype>(filled));
    return bytes;
}

void PlainFile::append(const QByteArray& bytes) const
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(m_fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        // A write that takes 0 bytes sets no errno; it is reported as a full disk instead of being
        // retried forever.
        if (put <= 0)
            fail(errnoText(put < 0 ? errno : ENOSPC));
        done += put;
    }
}

QByteArray readPlainFile(const QString& path, qint64 maxBytes)
{
    // The temporary closes the file when the statement ends, also when readAll throws.
    return PlainFile(path, PlainFile::Mode::Read).readAll(maxBytes);
}

}  // namespace platform
