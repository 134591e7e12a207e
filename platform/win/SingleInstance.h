#pragma once

#include "platform/PlatformError.h"

#include <QString>

namespace platform {

// The folder of the lock files and of the running copies' sockets: $XDG_RUNTIME_DIR when it is
// set, else this user's own folder "rovu-<uid>" in a place where no other user can make it first:
// under /run for root, under the user's state folder ($XDG_STATE_HOME, else ~/.local/state) for
// the others; made with mode 0700. Either is used only while it is a real folder (not a link)
// that belongs to the user and that nobody else may write: in a folder others may write, another
// user could take a lock's name first and make every copy look like a second one.
struct LockFolder {
    QString path;
    QString refusal;  // why the folder may not hold locks; empty when it may
};
LockFolder lockFolder();
// This user's own folder under `base`, made when it is missing.
LockFolder privateFolderUnder(const QString& base);

// A per-user lock that tells whether another copy of a program runs: flock on a file in the
// lock folder, held for the life of the object, close-on-exec so that programs started from
// here do not inherit it.
class InstanceLock {
public:
    explicit InstanceLock(const QString& name);
    InstanceLock(const QString& name, const LockFolder& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this object holds the lock, false when another process holds it or the lock
    // cannot be made.
    bool acquired() const { return m_fd >= 0; }
    // True when the lock could not be made at all (its folder refused or not writable, its path
    // taken by something else): then no other copy is known to run. errorText() says why.
    bool unavailable() const { return !m_reason.isEmpty(); }
    // True only when another process holds the lock: another copy runs.
    bool heldElsewhere() const { return !acquired() && !unavailable(); }
    // Names the lock file and the reason it cannot be made; empty when it could.
    QString errorText() const;
    // The error a program records for a lock that cannot be made.
    PlatformError failure() const;
    // For a program that keeps no log: errorText() as one line on the standard error, which
    // whatever started the program keeps (the service manager's journal, a terminal).
    void reportOnStandardError() const;
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    QString m_reason;  // why the lock file could not be made or locked
};

}  // namespace platform
