#pragma once

#include "platform/ado/FileState.h"

#include <QByteArray>
#include <QString>

#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <functional>
#include <optional>

namespace platform::ado {

// The provider's session pooling. Keying a file and reading its schema costs a fraction of a
// millisecond on every open, and the programs open, read and close the same file once per
// probed column. A connection that ran nothing but SELECT statements is kept idle for 60 s and
// handed to the next open of the same path with the same password, provided the path still
// names the very file the handle has open and that file is unchanged since the handle opened
// it. Anything else opens anew. A timer closes a kept handle when its time is up, so no descriptor outlives
// it, and closeIdleConnections closes them all at once.

struct PooledHandle {
    sqlite3* db = nullptr;
    // The file as the handle found it at its open; none when it could not be told: the handle
    // is never kept.
    std::optional<FileState> file;
};

// What a pooled handle answers to: the absolute path and a digest of the password, so that
// neither the pool nor the connection keeps the password itself.
QByteArray connectionPoolId(const QString& path, const QByteArray& password);

// A kept handle for this id whose file is still the one at path, else a handle that open()
// makes (it throws on failure); the caller owns what it gets.
PooledHandle openPooled(const QByteArray& id, const QString& path, const std::function<sqlite3*()>& open);

// Keeps db idle for a later open, or closes it when it cannot be kept: it ran anything but a
// SELECT, holds a transaction or statements, or the path no longer names the file it has open
// in the state `atOpen` saw (a file rewritten in place is another database behind the same
// descriptor: the handle's key and pages belong to the one it opened).
void givePooledConnection(sqlite3* db, const QByteArray& id, const QString& path,
                          const std::optional<FileState>& atOpen, bool onlySelected);

int idleConnectionCount();    // for tests
void closeIdleConnections();  // closes every idle handle now

// The clock that ages kept handles; tests move it on instead of waiting. Empty: the steady clock.
using PoolClock = std::function<std::chrono::steady_clock::time_point()>;
void setConnectionPoolClock(PoolClock clock);

}  // namespace platform::ado
