#include "platform/win/SingleInstance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
}

// Opens `path` as a folder that only this user can change, without following a link; -1 and
// the reason when it is not one. The checks are made on the opened folder, so the folder that
// was checked is the one used.
int openPrivateFolder(const QString& path, QString& reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat link {};
        const bool isLink = ::lstat(QFile::encodeName(path).constData(), &link) == 0 && S_ISLNK(link.st_mode);
        if (isLink)
            reason = QStringLiteral("its folder %1 is a link").arg(path);
        else if (error == ENOTDIR)
            reason = QStringLiteral("%1 is not a folder").arg(path);
        else
            reason = QStringLiteral("its folder %1 cannot be opened: %2").arg(path, systemError(error));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        reason = QStringLiteral("its folder %1 cannot be examined: %2").arg(path, systemError(error));
    } else if (info.st_uid != ::geteuid()) {
        reason = QStringLiteral("its folder %1 belongs to another user (uid %2)").arg(path).arg(info.st_uid);
    } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reason = QStringLiteral("its folder %1 may be written by other users (mode %2)")
                     .arg(path, QString::number(info.st_mode & 07777, 8));
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

LockFolder checked(const QString& path)
{
    LockFolder folder{path, {}};
    const int fd = openPrivateFolder(path, folder.refusal);
    if (fd >= 0)
        ::close(fd);
    return folder;
}

}  // namespace

LockFolder privateFolderUnder(const QString& base)
{
    const QString path = QDir::cleanPath(base) + QStringLiteral("/rovu-") + QString::number(::geteuid());
    // The mode is asked at creation; a folder already there is taken only if it passes the checks.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0) {
        const int error = errno;
        if (error != EEXIST)
            return {path, QStringLiteral("its folder %1 cannot be made: %2").arg(path, systemError(error))};
    }
    return checked(path);
}

namespace {

QString userStateFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.isEmpty() && QDir::isAbsolutePath(state))
        return QDir::cleanPath(state);
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
        const passwd* entry = ::getpwuid(::geteuid());
        home = entry != nullptr ? QFile::decodeName(entry->pw_dir) : QString();
    }
    if (home.isEmpty())
        return {};
    return QDir::cleanPath(home) + QStringLiteral("/.local/state");
}

QString fallbackLockBase()
{
    // Only root may make folders in /run; a user's home is the one place of theirs that other
    // users cannot make names in. A shared temporary folder would not do: anyone may take the
    // folder's name there first.
    return ::geteuid() == 0 ? QStringLiteral("/run") : userStateFolder();
}

}  // namespace

LockFolder lockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative value is no runtime folder: it would depend on the working directory.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return checked(QDir::cleanPath(runtime));
    // Services, cron and sudo often run without one.
    const QString base = fallbackLockBase();
    if (base.isEmpty())
        return {QString(), QStringLiteral("there is no runtime folder and no home folder")};
    // The levels of the state folder that are missing are made private, as that folder should be.
    const QStringList levels = base.split(u'/', Qt::SkipEmptyParts);
    QString level;
    for (const QString& name : levels) {
        level += u'/' + name;
        if (::mkdir(QFile::encodeName(level).constData(), 0700) != 0 && errno != EEXIST)
            break;  // the folder below then reports why it cannot be made
    }
    return privateFolderUnder(base);
}

InstanceLock::InstanceLock(const QString& name) : InstanceLock(name, lockFolder()) {}

InstanceLock::InstanceLock(const QString& name, const LockFolder& folder)
{
    QString safe = name;
    for (QChar& ch : safe)
        if (!ch.isLetterOrNumber() && ch != u'-' && ch != u'_' && ch != u'.')
            ch = u'_';
    const QString fileName = QStringLiteral("rovu-") + QString::number(::geteuid()) + u'-' + safe +
                             QStringLiteral(".lock");
    m_path = folder.path + u'/' + fileName;
    if (!folder.refusal.isEmpty()) {
        m_reason = folder.refusal;
        return;
    }
    const int dir = openPrivateFolder(folder.path, m_reason);
    if (dir < 0)
        return;
    const int fd = ::openat(dir, QFile::encodeName(fileName).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    const int openError = errno;
    ::close(dir);
    if (fd < 0) {
        m_reason = systemError(openError);
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_reason = QStringLiteral("it is not a plain file");
        ::close(fd);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // Only a lock that another process holds means another copy; any other failure does not.
        if (error != EWOULDBLOCK)
            m_reason = systemError(error);
        ::close(fd);
        return;
    }
    m_fd = fd;
}

QString InstanceLock::errorText() const
{
    if (m_reason.isEmpty())
        return {};
    return QStringLiteral("The lock file %1 cannot be made: %2").arg(m_path, m_reason);
}

PlatformError InstanceLock::failure() const
{
    return PlatformError(errnum::Fail, QStringLiteral("InstanceLock"), errorText());
}

void InstanceLock::reportOnStandardError() const
{
    if (m_reason.isEmpty())
        return;
    std::fprintf(stderr, "%s\n", errorText().toLocal8Bit().constData());
    std::fflush(stderr);
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

}  // namespace platform
