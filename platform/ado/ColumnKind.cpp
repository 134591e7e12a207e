#include "platform/ado/ColumnKind.h"

#include "platform/ado/AdoErrors.h"
#include "platform/ado/DateText.h"

#include <sqlcipher/sqlite3.h>

#include <limits>
#include <optional>

namespace platform::ado {

namespace {

// Looked for in the upper-cased declared type, first match wins: texts first, so that
// LONGTEXT is no LONG integer; then Boolean, so that BIT is no number.
struct KindMarker {
    const char* marker;
    ColumnKind kind;
};
constexpr KindMarker kKindMarkers[] = {
    {"CHAR", ColumnKind::Text},      {"TEXT", ColumnKind::Text},       {"CLOB", ColumnKind::Text},
    {"MEMO", ColumnKind::Text},      {"BOOL", ColumnKind::Boolean},    {"BIT", ColumnKind::Boolean},
    {"YESNO", ColumnKind::Boolean},  {"LOGICAL", ColumnKind::Boolean}, {"DATE", ColumnKind::Date},
    {"TIME", ColumnKind::Date},      {"SMALLINT", ColumnKind::Int16},  {"INT16", ColumnKind::Int16},
    {"SHORT", ColumnKind::Int16},    {"INT", ColumnKind::Int32},       {"LONG", ColumnKind::Int32},
    {"COUNTER", ColumnKind::Int32},  {"REAL", ColumnKind::Double},     {"DOUB", ColumnKind::Double},
    {"FLOA", ColumnKind::Double},    {"CURRENCY", ColumnKind::Double}, {"MONEY", ColumnKind::Double},
    {"NUMERIC", ColumnKind::Double}, {"DECIMAL", ColumnKind::Double},  {"SINGLE", ColumnKind::Double},
};

Cell integerCell(std::int64_t number)
{
    Cell cell;
    cell.storage = Cell::Storage::Integer;
    cell.integer = number;
    return cell;
}

Cell realCell(double number)
{
    Cell cell;
    cell.storage = Cell::Storage::Real;
    cell.real = number;
    return cell;
}

Cell textCell(const QString& text)
{
    Cell cell;
    cell.storage = Cell::Storage::Text;
    cell.text = text.toUtf8();
    return cell;
}

// A whole number read from the file: the smallest integer type that holds it, else a Double.
Variant integerValue(std::int64_t number, bool allowInt16)
{
    if (allowInt16 && number >= std::numeric_limits<std::int16_t>::min() &&
        number <= std::numeric_limits<std::int16_t>::max())
        return Variant(static_cast<std::int16_t>(number));
    if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())
        return Variant(static_cast<std::int32_t>(number));
    return Variant(static_cast<double>(number));
}

double numberOf(const CellView& cell)
{
    return cell.storage == Cell::Storage::Integer ? static_cast<double>(cell.integer) : cell.real;
}

[[noreturn]] void raiseRefused(const QString& columnName)
{
    raise(errnum::TypeMismatch, engineSource(),
          QStringLiteral("Data type mismatch: the column '%1' cannot take this value.").arg(columnName));
}

Cell storedFor(ColumnKind kind, const Variant& value, const QString& columnName)
{
    const Variant::Type type = value.type();
    switch (kind) {
    case ColumnKind::Boolean:
        if (type == Variant::Type::Date)
            raiseRefused(columnName);
        return integerCell(value.toBool() ? 1 : 0);
    case ColumnKind::Int16:
        if (type == Variant::Type::Date)
            raiseRefused(columnName);
        return integerCell(value.toInt16());
    case ColumnKind::Int32:
        if (type == Variant::Type::Date)
            raiseRefused(columnName);
        return integerCell(value.toInt32());
    case ColumnKind::Double:
        if (type == Variant::Type::Date)
            raiseRefused(columnName);
        return realCell(value.toDouble());
    case ColumnKind::Date: {
        if (type != Variant::Type::Date && type != Variant::Type::String)
            raiseRefused(columnName);
        const QDateTime date = value.toDate();
        if (!date.isValid())
            raiseRefused(columnName);
        Cell cell;
        cell.storage = Cell::Storage::Text;
        cell.text = storedDateBytes(date);
        return cell;
    }
    case ColumnKind::Text:
        return textCell(value.toString());
    case ColumnKind::Any:
        switch (type) {
        case Variant::Type::Int16:
        case Variant::Type::Int32:
            return integerCell(value.toInt32());
        case Variant::Type::Boolean:
            return integerCell(value.toBool() ? 1 : 0);
        case Variant::Type::Double:
            return realCell(value.toDouble());
        default:
            return textCell(value.toString());
        }
    }
    raiseRefused(columnName);
}

}  // namespace

ColumnKind columnKindOf(const char* declaredType)
{
    if (!declaredType || !*declaredType)
        return ColumnKind::Any;
    const QByteArray upper = QByteArray(declaredType).toUpper();
    for (const KindMarker& m : kKindMarkers) {
        if (upper.contains(m.marker))
            return m.kind;
    }
    return ColumnKind::Text;
}

CellView viewOf(const Cell& cell)
{
    return CellView{cell.storage, cell.integer, cell.real, QUtf8StringView(cell.text.constData(), cell.text.size())};
}

CellView viewOfColumn(sqlite3_stmt* statement, int column)
{
    CellView view;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        view.storage = Cell::Storage::Integer;
        view.integer = sqlite3_column_int64(statement, column);
        break;
    case SQLITE_FLOAT:
        view.storage = Cell::Storage::Real;
        view.real = sqlite3_column_double(statement, column);
        break;
    case SQLITE_NULL:
        break;
    default: {  // text, or a blob read as UTF-8 text
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        view.storage = Cell::Storage::Text;
        view.text = QUtf8StringView(text, sqlite3_column_bytes(statement, column));
        break;
    }
    }
    return view;
}

Variant valueOf(ColumnKind kind, const CellView& cell)
{
    if (cell.storage == Cell::Storage::Null)
        return Variant::null();
    if (cell.storage == Cell::Storage::Text) {
        const QString text = cell.text.toString();
        if (kind == ColumnKind::Date) {
            if (const std::optional<QDateTime> date = parseDateText(text))
                return Variant(*date);
        } else if (kind == ColumnKind::Boolean) {
            try {
                return Variant(Variant(text).toBool());
            } catch (const PlatformError&) {
                // not a truth value: read as the text it is
            }
        }
        return Variant(text);
    }
    switch (kind) {
    case ColumnKind::Boolean:
        return Variant(numberOf(cell) != 0);
    case ColumnKind::Date:
        if (const std::optional<QDateTime> date = fromDaySerial(numberOf(cell)))
            return Variant(*date);
        return Variant(numberOf(cell));
    case ColumnKind::Text:
        return Variant(cell.storage == Cell::Storage::Integer ? QString::number(cell.integer)
                                                              : Variant(cell.real).toString());
    case ColumnKind::Int16:
    case ColumnKind::Int32:
    case ColumnKind::Double:
    case ColumnKind::Any:
        if (cell.storage == Cell::Storage::Real)
            return Variant(cell.real);
        if (kind == ColumnKind::Double)
            return Variant(static_cast<double>(cell.integer));
        return integerValue(cell.integer, kind == ColumnKind::Int16);
    }
    return Variant::null();
}

Cell cellFor(ColumnKind kind, const Variant& value, const QString& columnName)
{
    if (value.isNull() || value.isEmpty())
        return Cell{};
    try {
        return storedFor(kind, value, columnName);
    } catch (const PlatformError& e) {
        if (e.number() == errnum::Overflow)
            raiseOverflow(engineSource());
        if (e.number() != errnum::TypeMismatch)
            raiseRefused(columnName);
        throw;
    }
}

}  // namespace platform::ado
