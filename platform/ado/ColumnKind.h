#pragma once

#include "platform/ado/Variant.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

struct sqlite3_stmt;

namespace platform::ado {

// What a column holds, from its declared type; decides the Variant type read and how a
// written value is stored. A column without a declared type (an expression such as
// COUNT(*)) is read by what each value holds.
enum class ColumnKind { Boolean, Date, Int16, Int32, Double, Text, Any };
ColumnKind columnKindOf(const char* declaredType);

// One value as SQLite stores it. A text's bytes are UTF-8 when this layer wrote them, but a
// file written by another tool may hold any bytes in a text.
struct Cell {
    enum class Storage { Null, Integer, Real, Text, Blob };
    Storage storage = Storage::Null;
    std::int64_t integer = 0;
    double real = 0;
    QByteArray bytes;  // Text and Blob
};

// The same, borrowed from a statement's current row or from a Cell.
struct CellView {
    Cell::Storage storage = Cell::Storage::Null;
    std::int64_t integer = 0;
    double real = 0;
    QByteArrayView bytes;
};
CellView viewOf(const Cell& cell);
CellView viewOfColumn(sqlite3_stmt* statement, int column);

// The field's value: the column kind picks the Variant type; a stored value that does not fit
// the kind (text in a number column) is read as what it holds. A blob, and a text that would not
// come back as the same bytes from a QString (not UTF-8), read as Bytes.
Variant valueOf(ColumnKind kind, const CellView& cell);

// The stored form of a value written into a column of this kind. Null and Empty store NULL;
// Bytes are stored as they are, into a text column only. Throws errnum::TypeMismatch when the
// column cannot take the value, errnum::Overflow when a number is out of the column's range.
Cell cellFor(ColumnKind kind, const Variant& value, const QString& columnName);

// Sets `out` to what cellFor(to, valueOf(from, cell)) gives, where that can be told without
// making the value (the cell's buffer is reused); false where only the full conversion can tell:
// it may refuse, round or reformat the value.
bool directCell(ColumnKind from, ColumnKind to, const CellView& cell, Cell& out);

}  // namespace platform::ado
