#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <stdexcept>

#include <unistd.h>

namespace testsupport {

// A stand-in for /proc: one folder per process with an exe link, a cmdline and a comm file,
// each only where the test gives it.
class FakeProcTree {
public:
    QString root() const { return m_dir.path(); }

    // The exe link; its target need not exist, as with a deleted or foreign executable.
    void addExe(const QString& pid, const QString& target)
    {
        const QString link = folder(pid) + QStringLiteral("/exe");
        if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0)
            throw std::runtime_error("symlink failed");
    }
    void addCmdline(const QString& pid, const QByteArray& cmdline) { write(pid, QStringLiteral("cmdline"), cmdline); }
    void addComm(const QString& pid, const QByteArray& comm) { write(pid, QStringLiteral("comm"), comm + '\n'); }

private:
    QString folder(const QString& pid)
    {
        QDir(m_dir.path()).mkpath(pid);
        return m_dir.filePath(pid);
    }
    void write(const QString& pid, const QString& name, const QByteArray& bytes)
    {
        QFile f(folder(pid) + u'/' + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write the fake process file");
    }

    QTemporaryDir m_dir;
};

}  // namespace testsupport
