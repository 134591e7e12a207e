#pragma once

#include "platform/ado/Variant.h"

#include <QByteArray>
#include <QString>
#include <QUtf8StringView>

#include <cstdint>

struct sqlite3_stmt;

namespace platform::ado {

// What a column holds, from its declared type; decides the Variant type read and how a
// written value is stored. A column without a declared type (an expression such as
// COUNT(*)) is read by what each value holds.
enum class ColumnKind { Boolean, Date, Int16, Int32, Double, Text, Any };
ColumnKind columnKindOf(const char* declaredType);

// One value as SQLite stores it. The text is UTF-8.
struct Cell {
    enum class Storage { Null, Integer, Real, Text };
    Storage storage = Storage::Null;
    std::int64_t integer = 0;
    double real = 0;
    QByteArray text;
};

// The same, borrowed from a statement's current row or from a Cell.
struct CellView {
    Cell::Storage storage = Cell::Storage::Null;
    std::int64_t integer = 0;
    double real = 0;
    QUtf8StringView text;
};
CellView viewOf(const Cell& cell);
CellView viewOfColumn(sqlite3_stmt* statement, int column);

// The field's value: the column kind picks the Variant type; a stored value that does not fit
// the kind (text in a number column) is read as what it holds.
Variant valueOf(ColumnKind kind, const CellView& cell);

// The stored form of a value written into a column of this kind. Null and Empty store NULL.
// Throws errnum::TypeMismatch when the column cannot take the value, errnum::Overflow when
// a number is out of the column's range.
Cell cellFor(ColumnKind kind, const Variant& value, const QString& columnName);

}  // namespace platform::ado
