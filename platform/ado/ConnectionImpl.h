#pragma once

#include "platform/ado/ConnectionPool.h"

#include <QByteArray>
#include <QString>

#include <sqlcipher/sqlite3.h>

#include <vector>

namespace platform::ado {

struct RecordsetImpl;

// An open database file and the recordsets open on it, which a close of the connection closes.
struct ConnectionImpl {
    sqlite3* db = nullptr;
    std::vector<RecordsetImpl*> recordsets;
    bool transactionBegun = false;  // BeginTrans ran, neither CommitTrans nor RollbackTrans yet
    // The path it was opened on, its pool id, the file its handle has open as it was then, and whether
    // anything but a SELECT ran on it: a close hands a connection that only selected to the pool.
    QString path;
    QByteArray poolId;
    std::optional<FileState> file;
    bool onlySelected = true;

    void close();  // closes the recordsets, then the file
    // SQLite ends a transaction by itself on some failures (a full disk, an I/O error); the
    // statements after it would each commit on their own.
    bool transactionLost() const { return transactionBegun && db && sqlite3_get_autocommit(db) != 0; }
    // Such a transaction leaves its journal, and the pages the file grew by, until the next read
    // plays the journal back: a read now gives that room back at once. One that fails (a
    // statement still open) leaves it to the next.
    void playBackJournal();
    // Before every write: marks the connection written and throws when the transaction was lost.
    void beginWrite();
    // Before a statement of the caller's own: anything but a SELECT keeps the handle out of the pool.
    void noteStatement(sqlite3_stmt* statement);
};

}  // namespace platform::ado
