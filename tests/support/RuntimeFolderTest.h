#pragma once

#include "platform/win/SingleInstance.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testsupport {

// A test whose lock and socket files go to a folder of its own ($XDG_RUNTIME_DIR, which started
// processes inherit), so tests running at once never meet each other's copies.
class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_saved); }

    QTemporaryDir m_runtime;
    QByteArray m_saved;
};

// Puts a folder where the lock file of `name` would lie in `runtimeFolder`, so that the lock
// cannot be made there by anyone; returns the lock file's path.
inline QString blockLock(const QString& runtimeFolder, const QString& name)
{
    QString path;
    {
        const platform::InstanceLock probe(name, platform::LockFolder{runtimeFolder, {}});
        path = probe.path();
    }
    QFile::remove(path);
    QDir().mkpath(path);
    return path;
}

// Makes a runtime folder, only the user's, below parent whose path leaves no room for a local
// socket's name (a socket path holds at most 107 bytes); returns its path, empty if it cannot.
inline QString runtimeFolderTooLongForASocket(const QString& parent)
{
    const QString runtime = parent + u'/' + QString(110, u'r');
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return {};
    return runtime;
}

}  // namespace testsupport
