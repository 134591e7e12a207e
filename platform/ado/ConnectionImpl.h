#pragma once

#include <sqlcipher/sqlite3.h>

#include <vector>

namespace platform::ado {

struct RecordsetImpl;

// An open database file and the recordsets open on it, which a close of the connection closes.
struct ConnectionImpl {
    sqlite3* db = nullptr;
    std::vector<RecordsetImpl*> recordsets;

    void close();  // closes the recordsets, then the file
};

}  // namespace platform::ado
