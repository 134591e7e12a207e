#include "platform/win/SingleInstance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

QString runtimeFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir(QString::fromLocal8Bit(xdg)).exists())
        return QString::fromLocal8Bit(xdg);
    return QStringLiteral("/tmp");
}

InstanceLock::InstanceLock(const QString& name)
{
    QString safe = name;
    for (QChar& ch : safe)
        if (!ch.isLetterOrNumber() && ch != u'-' && ch != u'_' && ch != u'.')
            ch = u'_';
    m_path = runtimeFolder() + QStringLiteral("/rovu-") + QString::number(getuid()) + u'-' + safe +
             QStringLiteral(".lock");
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_errno = errno != 0 ? errno : EIO;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only a lock that another process holds means another copy; any other failure does not.
        if (errno != EWOULDBLOCK)
            m_errno = errno != 0 ? errno : EIO;
        ::close(fd);
        return;
    }
    m_fd = fd;
}

QString InstanceLock::errorText() const
{
    if (m_errno == 0)
        return {};
    return QStringLiteral("The lock file %1 cannot be made: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(m_errno)));
}

PlatformError InstanceLock::failure() const
{
    return PlatformError(errnum::Fail, QStringLiteral("InstanceLock"), errorText());
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

}  // namespace platform
