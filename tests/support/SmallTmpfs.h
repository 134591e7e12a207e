#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

// A tmpfs of the test's own with room for `bytes`, mounted on a fresh folder and unmounted with
// the object: a disk that a test can fill. Mounting takes root (or the right to mount); where
// it cannot be had, mounted() is false and failure() says why.
class SmallTmpfs {
public:
    explicit SmallTmpfs(qint64 bytes)
    {
        if (!m_folder.isValid()) {
            m_failure = QStringLiteral("no folder to mount on");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0) {
            m_failure = QStringLiteral("mount: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~SmallTmpfs()
    {
        // A handle still open on it would hold it: detached then, it goes once that closes.
        if (m_mounted && ::umount2(QFile::encodeName(m_folder.path()).constData(), 0) != 0)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return m_mounted; }
    QString failure() const { return m_failure; }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_failure;
};

}  // namespace testsupport
