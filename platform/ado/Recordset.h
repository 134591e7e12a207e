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

// One field of the current row (or of the new row between AddNew and UpdateBatch), reached by
// name through Recordset::fields(). A light handle: valid while its recordset stays open.
class Field {
public:
    QString Name() const;
    // The current row's value; its type follows the column's declared type, NULL reads as Null.
    // On a new row: the value set so far, else Null. Throws at EOF and on a closed recordset.
    Variant Value() const;
    // Only on a new row of an updatable recordset. The table's column type decides the stored
    // form; a value it refuses throws errnum::TypeMismatch (errnum::Overflow when out of range)
    // and leaves the field as it was, so the rest of the row can still be written.
    void setValue(const Variant& v);
    // The same as setValue(source.Value()), with the same result and errors, but without the
    // round trip through a Variant where the stored form carries over unchanged.
    void setValueFrom(const Field& source);

private:
    friend class Fields;
    Field(RecordsetImpl* rs, int index) : m_rs(rs), m_index(index) {}
    RecordsetImpl* m_rs;
    int m_index;
};

class Fields {
public:
    int Count() const;                      // the statement's columns, also when it has no rows; 0 when closed
    Field Item(const QString& name) const;  // case-insensitive; throws ItemNotFound for a name the recordset lacks
    Field operator()(const QString& name) const { return Item(name); }
    QStringList names() const;

private:
    friend class Recordset;
    explicit Fields(RecordsetImpl* rs) : m_rs(rs) {}
    RecordsetImpl* m_rs;
};

// An ADO recordset over one statement. Accepts the Jet texts "SELECT * FROM t",
// "SELECT c FROM t" and "DELETE * FROM t"; names go into SQLite unquoted, so an unknown one
// fails as it did on Jet (errnum::NoSuchTable, errnum::NoSuchColumn). Rows are read one at a
// time from the file through one prepared statement, never all held in memory.
// A statement that yields no rows runs at Open and leaves the recordset closed.
class Recordset {
public:
    Recordset();
    ~Recordset();  // closes the recordset when it is open
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // A SELECT opens positioned on its first row. Throws when already open or when the
    // connection is closed. Updatable: a lock type other than read-only (or unspecified) over
    // a SELECT whose columns all come from one table.
    void Open(const QString& source, Connection& activeConnection, int cursorType = adOpenUnspecified,
              int lockType = adLockUnspecified, int options = adCmdUnspecified);
    int State() const;  // adStateOpen or adStateClosed
    void Close();       // throws ObjectClosed when not open; drops a new row not yet written

    // Rows of the statement, counted at Open for keyset and static cursors; -1 for the others.
    std::int32_t RecordCount() const;
    bool Eof() const;
    void MoveNext();  // throws 3021 at EOF
    Fields fields() const { return Fields(m_impl.get()); }

    // A new row buffered until UpdateBatch; only on an updatable recordset. A new row still
    // buffered is written first; when that write fails, AddNew throws and begins no row.
    void AddNew();
    // Inserts the buffered new row with the columns that were set (the table's defaults fill the
    // rest; none set: DEFAULT VALUES); without a new row it does nothing. The row is dropped
    // whether or not the insert succeeds: a failed row throws and is never retried.
    void UpdateBatch(int affectRecords = adAffectAll);

private:
    std::unique_ptr<RecordsetImpl> m_impl;
};

}  // namespace platform::ado
