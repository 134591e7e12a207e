#pragma once

#include <QByteArray>
#include <QString>

#include <sqlcipher/sqlite3.h>

namespace platform::ado {

// The provider's session pooling. Keying a file and reading its schema costs a fraction of a
// millisecond on every open, and the programs open, read and close the same file once per
// probed column. A connection that was only read from is kept idle for a while and handed to
// the next open of the same path with the same password, provided the file is still the very
// file it was (device, inode, size, times and mode unchanged). Anything else opens anew.
// SQLite checks a reused handle against the file on every read, as it does for a fresh one.

// What a pooled handle answers to: the absolute path and a digest of the password, so that
// neither the pool nor the connection keeps the password itself.
QByteArray connectionPoolId(const QString& path, const QByteArray& password);
// An idle handle for this id whose file is still the one at path, or nullptr; the caller owns
// what it gets.
sqlite3* takePooledConnection(const QByteArray& id, const QString& path);
// Keeps db idle for a later open, or closes it when it cannot be kept: it wrote, holds a
// transaction or statements, or the file cannot be identified.
void givePooledConnection(sqlite3* db, const QByteArray& id, const QString& path, bool onlyRead);
int idleConnectionCount();     // for tests
void closeIdleConnections();   // closes every idle handle now

}  // namespace platform::ado
