#pragma once

#include "platform/PlatformError.h"

#include <QString>

namespace platform {

// A per-user lock that tells whether another copy of a program runs: flock on a file in
// $XDG_RUNTIME_DIR (else /tmp), held for the life of the object, close-on-exec so that
// programs started from here do not inherit it.
class InstanceLock {
public:
    explicit InstanceLock(const QString& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this object holds the lock, false when another process holds it.
    bool acquired() const { return m_fd >= 0; }
    // True when the lock could not be made at all (its folder not writable, its path taken by
    // something else): then no other copy is known to run. errorText() says why.
    bool unavailable() const { return m_errno != 0; }
    QString errorText() const;
    // The error a program records for a lock that cannot be made.
    PlatformError failure() const;
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    int m_errno = 0;  // why the lock file could not be opened or locked
};

// The folder of the lock files.
QString runtimeFolder();

}  // namespace platform
