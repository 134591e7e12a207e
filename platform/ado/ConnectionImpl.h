#pragma once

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
    // The file it was opened on, its pool id, and whether anything but reading ran on it: a
    // close hands a connection that only read to the pool.
    QString path;
    QByteArray poolId;
    bool onlyRead = true;

    void close();  // closes the recordsets, then the file
    // SQLite ends a transaction by itself on some failures (a full disk, an I/O error); the
    // statements after it would each commit on their own.
    bool transactionLost() const { return transactionBegun && db && sqlite3_get_autocommit(db) != 0; }
    // Before every write: marks the connection written and throws when the transaction was lost.
    void beginWrite();
};

}  // namespace platform::ado
