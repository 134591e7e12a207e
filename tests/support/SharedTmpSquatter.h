#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// Another local user (uid 65534) who got to "/tmp/rovu-<uid>", the name a user's private folder
// once had in the shared temporary folder, before that user did. Making another user's objects
// needs root; the object is removed again when this ends.
class SharedTmpSquatter {
public:
    enum Form { File, Link, Folder, OpenFolder };
    static constexpr uid_t kOtherUser = 65534;

    explicit SharedTmpSquatter(uid_t victim) : m_path(QStringLiteral("/tmp/rovu-%1").arg(victim)) {}
    ~SharedTmpSquatter() { remove(); }
    SharedTmpSquatter(const SharedTmpSquatter&) = delete;
    SharedTmpSquatter& operator=(const SharedTmpSquatter&) = delete;

    // Why a squatter cannot be made here, or empty: a test skips then.
    QString cannotSquat() const
    {
        if (::geteuid() != 0)
            return QStringLiteral("making another user's files needs root");
        struct stat info {};
        if (::lstat(QFile::encodeName(m_path).constData(), &info) == 0)
            return m_path + QStringLiteral(" is there already");
        return {};
    }

    void make(Form form)
    {
        remove();
        const QByteArray path = QFile::encodeName(m_path);
        switch (form) {
        case File: {
            QFile file(m_path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.close();
            ASSERT_EQ(::lchown(path.constData(), kOtherUser, kOtherUser), 0);
            break;
        }
        case Link:
            // To a folder of the other user's that looks private.
            ASSERT_TRUE(QDir().mkpath(m_path + QStringLiteral(".target")));
            ASSERT_EQ(::chmod(QFile::encodeName(m_path + QStringLiteral(".target")).constData(), 0700), 0);
            ASSERT_EQ(::chown(QFile::encodeName(m_path + QStringLiteral(".target")).constData(), kOtherUser, kOtherUser),
                      0);
            ASSERT_EQ(::symlink(QFile::encodeName(m_path + QStringLiteral(".target")).constData(), path.constData()), 0);
            ASSERT_EQ(::lchown(path.constData(), kOtherUser, kOtherUser), 0);
            break;
        case Folder:
        case OpenFolder:
            ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
            ASSERT_EQ(::chmod(path.constData(), form == Folder ? 0700 : 01777), 0);
            ASSERT_EQ(::chown(path.constData(), kOtherUser, kOtherUser), 0);
            break;
        }
    }

    static const char* name(Form form)
    {
        switch (form) {
        case File:
            return "a file";
        case Link:
            return "a link to a private folder";
        case Folder:
            return "a private folder";
        case OpenFolder:
            return "a folder open to all";
        }
        return "";
    }

    void remove()
    {
        for (const QString& path : {m_path, m_path + QStringLiteral(".target")}) {
            const QFileInfo info(path);
            if (info.isSymLink() || info.isFile())
                QFile::remove(path);
            else if (info.isDir())
                QDir(path).removeRecursively();
        }
    }

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

}  // namespace testsupport
