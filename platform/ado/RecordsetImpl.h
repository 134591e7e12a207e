#pragma once

#include "platform/ado/ColumnKind.h"
#include "platform/ado/Statement.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform::ado {

struct ConnectionImpl;

struct ColumnInfo {
    QString name;
    ColumnKind kind;
};

// The state behind a Recordset and its Field handles.
struct RecordsetImpl {
    // Reading: one prepared statement stepped row by row.
    std::shared_ptr<ConnectionImpl> connection;  // set while open
    Statement rows;
    bool eof = true;
    std::int32_t recordCount = -1;
    bool countPending = false;  // a keyset or static cursor not counted yet
    std::vector<ColumnInfo> columns;
    QHash<QString, int> exactNames;   // as the statement spells them
    QHash<QString, int> foldedNames;  // case-folded, for the lookup without regard to case

    // Writing: the table and its column of each field; empty table when read-only.
    QString table;
    std::vector<QString> targetColumns;
    bool adding = false;
    std::vector<Cell> pending;                       // the new row, one cell per field
    std::vector<bool> pendingSet;                    // which fields of it were set
    std::vector<std::optional<Variant>> lastValues;  // per field the value set last, and its stored form
    std::vector<Cell> lastCells;
    // One prepared INSERT per set of columns written, the last one at hand.
    std::unordered_map<std::vector<bool>, Statement> inserts;
    std::vector<bool> lastMask;
    sqlite3_stmt* lastInsert = nullptr;

    bool isOpen() const { return connection != nullptr; }
    bool updatable() const { return !table.isEmpty(); }
    void requireOpen() const;
    const ColumnInfo& column(int index) const;  // throws ObjectClosed when closed
    int indexOf(const QString& name) const;     // -1 when absent

    void open(std::shared_ptr<ConnectionImpl> conn, Statement statement, int cursorType, int lockType);
    void close();
    void step();
    void beginNewRow();
    void writePending();

private:
    void findWriteTarget(int lockType);
    sqlite3_stmt* insertFor(const std::vector<bool>& mask);
    QString insertSql(const std::vector<bool>& mask) const;
};

}  // namespace platform::ado
