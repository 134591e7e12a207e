#pragma once

#include <QString>

#include <sqlcipher/sqlite3.h>

#include <memory>

namespace platform::ado {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Prepares exactly one statement: a text that holds a second one is refused, so nothing
// beyond the first statement can ever run. Throws PlatformError.
Statement prepareStatement(sqlite3* db, const QString& sql);

// True for a SELECT that changes nothing: no other statement, a PRAGMA among them, leaves a
// connection as it found it.
bool isPlainSelect(sqlite3_stmt* statement);

// Steps a statement to its end, discarding any rows; reset afterwards. Throws PlatformError.
void runStatement(sqlite3* db, sqlite3_stmt* statement);

}  // namespace platform::ado
