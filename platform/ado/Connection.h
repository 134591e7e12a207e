#pragma once

#include "platform/ado/ConnectionAttributes.h"
#include "platform/ado/Constants.h"
#include "platform/ado/FileState.h"

#include <QString>

#include <memory>
#include <optional>

namespace platform::ado {

struct ConnectionImpl;

// An ADO connection with the Jet provider, over an SQLCipher file. The database password
// ("Jet OLEDB:DataBase Password") is the SQLCipher key, so the wrong one cannot open the file;
// an empty password means a file without encryption. The key derived for a file is kept for the
// process, so opening the same file again costs little. A locked file fails after about a second
// instead of hanging. Every statement outside BeginTrans commits on its own.
class Connection {
public:
    Connection();
    ~Connection();  // closes the connection when it is open
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QString ConnectionString;

    // Opens the file named by Data Source, which must exist; it is never created. The password
    // travels in the connection text: userId and password are accepted and ignored, as
    // Persist Security Info is. An empty connectionString uses ConnectionString, a given one
    // becomes it. Throws PlatformError: provider not found, errnum::Fail "Could not find file
    // '<path>'.", errnum::BadPassword for a wrong key or a file that is no database, ObjectOpen.
    void Open(const QString& connectionString = {}, const QString& userId = {}, const QString& password = {},
              int options = adConnectUnspecified);
    int State() const;  // adStateOpen or adStateClosed
    void Close();       // also closes the recordsets open on it; throws ObjectClosed when closed

    void Execute(const QString& commandText);  // a statement that returns no rows ("DELETE * FROM t" too)
    void BeginTrans();
    void CommitTrans();
    // Also ends a transaction that the database ended by itself, and then gives back at once the
    // room its journal and new pages took, once no recordset is open on the connection.
    void RollbackTrans();
    // True when the database ended the transaction of BeginTrans by itself after a failure (a
    // full disk, an I/O error). Until RollbackTrans, every write then throws instead of
    // committing on its own, and CommitTrans throws without committing.
    bool TransactionLost() const;

    // The file the connection was opened on as its path names it now, for a caller that must
    // know whether anything wrote to it meanwhile; none when closed or when the path names none.
    std::optional<FileState> fileNow() const;

    const std::shared_ptr<ConnectionImpl>& impl() const { return m_impl; }

private:
    void executeOpen(const QString& sql);
    std::shared_ptr<ConnectionImpl> m_impl;
};

// For a program whose database work all runs on one thread: SQLite then takes no mutex on its
// calls and keeps no memory statistics. Call before the first database is opened; false when
// that is too late (the library is in use already), and nothing changes then.
bool useDatabasesFromOneThreadOnly();

// Stand-in for the catalog's Create: a new, empty, password-protected database file.
// The connection text names the file and the password as for Open. Throws when the file exists.
void CreateDatabase(const QString& connectionString);

}  // namespace platform::ado
