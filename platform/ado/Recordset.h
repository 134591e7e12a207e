#pragma once

#include "platform/ado/Constants.h"
#include "platform/ado/Variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace platform::ado {

class Connection;
struct RecordsetImpl;

class Recordset;

// One field of the current row, reached by name through Recordset::Fields.
class Field {
public:
    QString Name() const;
    Variant Value() const;             // throws at EOF, on a closed recordset
    void setValue(const Variant& v);   // only on a new row of an updatable recordset

private:
    friend class Recordset;
    Field(RecordsetImpl* rs, int index) : m_rs(rs), m_index(index) {}
    RecordsetImpl* m_rs;
    int m_index;
};

class Fields {
public:
    int Count() const;
    Field Item(const QString& name) const;  // throws ItemNotFound for a name the recordset lacks
    Field operator()(const QString& name) const { return Item(name); }
    QStringList names() const;

private:
    friend class Recordset;
    explicit Fields(RecordsetImpl* rs) : m_rs(rs) {}
    RecordsetImpl* m_rs;
};

// An ADO recordset over one statement. Accepts the Jet texts "SELECT * FROM t",
// "SELECT c FROM t" and "DELETE * FROM t"; names go into SQLite unquoted, so an unknown one
// fails as it did on Jet. Rows are read one at a time from the file, never all held in memory.
// A statement that yields no rows runs at Open and leaves the recordset closed.
class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    void Open(const QString& source, Connection& activeConnection, int cursorType = adOpenUnspecified,
              int lockType = adLockUnspecified, int options = adCmdUnspecified);
    int State() const;
    void Close();  // throws ObjectClosed when not open

    std::int32_t RecordCount() const;  // rows of the statement; -1 for a forward-only cursor
    bool Eof() const;
    void MoveNext();
    Fields fields() const { return Fields(m_impl.get()); }

    // A new row buffered until UpdateBatch; only on an updatable SELECT of one table.
    void AddNew();
    void UpdateBatch(int affectRecords = adAffectAll);

private:
    std::unique_ptr<RecordsetImpl> m_impl;
};

}  // namespace platform::ado
