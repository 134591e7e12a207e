/*
 * Converts single column values between SQLite storage and Variant, steered by the kind that
 * columnKindOf derives from a column's declared type. On the long way, viewOfColumn or viewOf
 * gives a view of the stored value, valueOf makes a Variant of it and cellFor makes the cell for
 * the target column, or throws when the column refuses the value. directCell is the short way for
 * pairs of kinds that need no Variant; when it answers false, the value has to go the long way.
 * Views own no bytes, so their source must outlive them.
 */
#include "platform/ado/ColumnKind.h"

#include "platform/ado/AdoErrors.h"
#include "platform/ado/DateText.h"

#include <QDate>
#include <QStringDecoder>

#include <sqlcipher/sqlite3.h>

#include <cstring>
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
// Longer names also stand before the ones they contain: SMALLINT contains INT and would otherwise
// become Int32. BIGINT has no entry of its own and becomes Int32 through INT.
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
    cell.bytes = text.toUtf8();
    return cell;
}

// A stored text as a QString, when the QString gives back the very same bytes: UTF-8, a leading
// byte-order mark kept as the character it is (a plain decode drops it).
std::optional<QString> textOf(QByteArrayView bytes)
{
    if (!bytes.isValidUtf8())
        return std::nullopt;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return QString(decoder(bytes));
}

bool takesBytes(ColumnKind kind)
{
    return kind == ColumnKind::Text || kind == ColumnKind::Any;
}

// A whole number read from the file: the smallest integer type that holds it, else a Double.
Variant integerValue(std::int64_t number, bool allowInt16)
{
    // 5 becomes an Int16 only when the column allows it, else an Int32. 40000 becomes an Int32
    // even in an Int16 column, and 3000000000 a Double.
    if (allowInt16 && number >= std::numeric_limits<std::int16_t>::min() &&
        number <= std::numeric_limits<std::int16_t>::max())
        return Variant(static_cast<std::int16_t>(number));
    if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())
        return Variant(static_cast<std::int32_t>(number));
    return Variant(static_cast<double>(number));
}

double numberOf(const CellView& cell)
{
    // Meant for Integer and Real cells only. An integer beyond 2^53 may be rounded here.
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
    if (type == Variant::Type::Bytes) {
        // As they are, or not at all: a changed byte would be a changed value that nobody sees.
        if (!takesBytes(kind))
            raiseRefused(columnName);
        Cell cell;
        // valueOf marks blobs with true and undecodable texts with false, so this flag brings back
        // the storage the bytes came from.
        cell.storage = value.isBlob() ? Cell::Storage::Blob : Cell::Storage::Text;
        cell.bytes = value.bytes();
        return cell;
    }
    switch (kind) {
    case ColumnKind::Boolean:
        // The truth and number kinds refuse a Date before any conversion is tried, so a date
        // cannot slip into such a column as a number.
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
        // Numbers are refused too. One that valueOf read from a Date column but could not turn
        // into a date therefore cannot be written to a Date column again.
        if (type != Variant::Type::Date && type != Variant::Type::String)
            raiseRefused(columnName);
        const QDateTime date = value.toDate();
        if (!date.isValid())
            raiseRefused(columnName);
        Cell cell;
        cell.storage = Cell::Storage::Text;
        cell.bytes = storedDateBytes(date);
        return cell;
    }
    case ColumnKind::Text:
        return textCell(value.toString());
    case ColumnKind::Any:
        // An untyped column keeps the value's own type: the number 5 is stored as an integer, the
        // text "5" as a text. Dates and strings take the default branch.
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
    // Each case above returns or throws. This line catches a kind outside the enumeration, so the
    // function cannot end without a result.
    raiseRefused(columnName);
}

bool fitsInt16(std::int64_t n)
{
    return n >= std::numeric_limits<std::int16_t>::min() && n <= std::numeric_limits<std::int16_t>::max();
}

bool fitsInt32(std::int64_t n)
{
    return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
}

bool setInteger(Cell& cell, std::int64_t n)
{
    cell.storage = Cell::Storage::Integer;
    cell.integer = n;
    return true;
}

bool setReal(Cell& cell, double x)
{
    cell.storage = Cell::Storage::Real;
    cell.real = x;
    return true;
}

// Into the cell's own buffer where it has room: a copied row then costs no allocation per text.
bool setBytes(Cell& cell, Cell::Storage storage, QByteArrayView bytes)
{
    cell.storage = storage;
    // The bytes must not be a view into this same cell, because resize may move the buffer they
    // point to.
    cell.bytes.resize(bytes.size());
    // An empty view may hold a null pointer, which memcpy must not get even for a length of zero.
    if (!bytes.isEmpty())
        std::memcpy(cell.bytes.data(), bytes.data(), static_cast<std::size_t>(bytes.size()));
    return true;
}

bool setText(Cell& cell, QByteArrayView bytes)
{
    return setBytes(cell, Cell::Storage::Text, bytes);
}

// A stored date text in exactly the form the layer writes: read and written again it stays the
// same text, so it can be copied as it is.
bool isStoredDateForm(QByteArrayView t)
{
    // One-digit parts fail here already: "2024-1-5 10:00:00" has 17 characters.
    if (t.size() != 19)
        return false;
    const char* p = t.data();
    static constexpr char kShape[] = "dddd-dd-dd dd:dd:dd";
    for (int i = 0; i < 19; ++i) {
        if (kShape[i] == 'd' ? (p[i] < '0' || p[i] > '9') : p[i] != kShape[i])
            return false;
    }
    // Works on digits only, so the shape check has to come first. "2024" builds up as 2, 20, 202,
    // 2024.
    auto number = [p](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i)
            v = v * 10 + (p[i] - '0');
        return v;
    };
    // The shape alone would accept "2024-02-30 10:00:00"; the calendar check turns it down.
    return QDate::isValid(number(0, 4), number(5, 2), number(8, 2)) && number(11, 2) < 24 && number(14, 2) < 60 &&
           number(17, 2) < 60;
}

}  // namespace

ColumnKind columnKindOf(const char* declaredType)
{
    // No declared type gives Any, while a type without a known marker gives Text at the end.
    // VARCHAR(50) is Text through CHAR, and DATETIME is Date through DATE.
    if (!declaredType || !*declaredType)
        return ColumnKind::Any;
    const QByteArray upper = QByteArray(declaredType).toUpper();
    for (const KindMarker& m : kKindMarkers) {
        if (upper.contains(m.marker))
            return m.kind;
    }
    return ColumnKind::Text;
}

// The view borrows the cell's bytes: it holds only while the cell lives and its bytes stay
// unchanged.
CellView viewOf(const Cell& cell)
{
    return CellView{cell.storage, cell.integer, cell.real, QByteArrayView(cell.bytes)};
}

// Text and blob views point into SQLite's own memory, which the next step, reset or finalize of
// the statement takes away. The type is asked first, since reading a column in another form may
// convert it; the length is asked after the pointer, so that both describe the same form.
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
    case SQLITE_BLOB: {
        // Read as the blob it is: asking for its text would not change it, but would make it a text.
        const void* blob = sqlite3_column_blob(statement, column);
        view.storage = Cell::Storage::Blob;
        view.bytes = QByteArrayView(static_cast<const char*>(blob), sqlite3_column_bytes(statement, column));
        break;
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        view.storage = Cell::Storage::Text;
        view.bytes = QByteArrayView(text, sqlite3_column_bytes(statement, column));
        break;
    }
    }
    return view;
}

// What is stored decides before the declared kind does, because SQLite lets a column hold values
// of another type. A text in an Int32 column thus comes back as a string, not as an error.
Variant valueOf(ColumnKind kind, const CellView& cell)
{
    if (cell.storage == Cell::Storage::Null)
        return Variant::null();
    if (cell.storage == Cell::Storage::Blob)
        return Variant::storedBytes(cell.bytes.toByteArray(), true);
    if (cell.storage == Cell::Storage::Text) {
        const std::optional<QString> decoded = textOf(cell.bytes);
        if (!decoded)
            return Variant::storedBytes(cell.bytes.toByteArray(), false);
        const QString& text = *decoded;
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
        // Both 1 and -1 read as true, and cellFor writes either back as 1.
        return Variant(numberOf(cell) != 0);
    case ColumnKind::Date:
        // A number in a Date column is taken as a day serial; one that gives no date stays a plain
        // number.
        if (const std::optional<QDateTime> date = fromDaySerial(numberOf(cell)))
            return Variant(*date);
        return Variant(numberOf(cell));
    case ColumnKind::Text:
        // An integer is printed from its 64 bits, not by way of a double, which would turn
        // 9007199254740993 into 9007199254740992.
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
    // Null and Empty never reach storedFor, so no kind of column refuses them.
    if (value.isNull() || value.isEmpty())
        return Cell{};
    try {
        return storedFor(kind, value, columnName);
    } catch (const PlatformError& e) {
        // An overflow keeps its number but gets the engine as its source. Other conversion errors,
        // such as 13, become a refusal that names the column. errnum::TypeMismatch passes
        // unchanged, because raiseRefused has already named the column.
        if (e.number() == errnum::Overflow)
            raiseOverflow(engineSource());
        if (e.number() != errnum::TypeMismatch)
            raiseRefused(columnName);
        throw;
    }
}

// False is no error, only a sign that the short way does not apply. The setters run last in each
// condition, so the output is still untouched then.
bool directCell(ColumnKind from, ColumnKind to, const CellView& cell, Cell& out)
{
    switch (cell.storage) {
    case Cell::Storage::Null:
        // Only the storage changes. The old number and bytes stay in the cell, so a reader must
        // look at the storage first.
        out.storage = Cell::Storage::Null;
        return true;
    case Cell::Storage::Integer: {
        const std::int64_t n = cell.integer;
        // For other targets, what number or text a truth value becomes is left to Variant.
        if (from == ColumnKind::Boolean)
            return to == ColumnKind::Boolean && setInteger(out, n != 0 ? 1 : 0);
        if (from == ColumnKind::Text)
            return to == ColumnKind::Text && setText(out, QByteArray::number(n));
        if (from != ColumnKind::Int16 && from != ColumnKind::Int32 && from != ColumnKind::Any)
            return false;
        // Beyond 32 bits valueOf gives a Double, so 3000000000 must not be passed on as an integer
        // here.
        if (!fitsInt32(n))
            return false;
        switch (to) {
        case ColumnKind::Int16:
            // 40000 does not fit and answers false, which leaves the conversion, and any error, to
            // cellFor.
            return fitsInt16(n) && setInteger(out, n);
        case ColumnKind::Int32:
        case ColumnKind::Any:
            return setInteger(out, n);
        case ColumnKind::Boolean:
            return setInteger(out, n != 0 ? 1 : 0);
        case ColumnKind::Text:
            return setText(out, QByteArray::number(n));
        case ColumnKind::Double:
            return setReal(out, static_cast<double>(n));
        case ColumnKind::Date:
            return false;
        }
        return false;
    }
    case Cell::Storage::Real:
        // Real numbers in Text, Boolean and Date columns are read as strings, truth values and
        // dates, so those sources go through valueOf.
        return (to == ColumnKind::Double || to == ColumnKind::Any) && from != ColumnKind::Text &&
               from != ColumnKind::Boolean && from != ColumnKind::Date && setReal(out, cell.real);
    case Cell::Storage::Blob:
        // Read as Bytes whatever the column: a text column takes them as they are, no other.
        return takesBytes(to) && setBytes(out, Cell::Storage::Blob, cell.bytes);
    case Cell::Storage::Text:
        // Not UTF-8: Bytes, whatever the column, as for a blob.
        if (!cell.bytes.isValidUtf8())
            return takesBytes(to) && setText(out, cell.bytes);
        // Text from a Boolean or number column is not taken here: "5" bound for an Int32 column
        // needs a real conversion.
        if (takesBytes(from) && takesBytes(to))
            return setText(out, cell.bytes);
        // A date in the stored form reads as that date and is written as the same text.
        if (((from == ColumnKind::Date && to != ColumnKind::Boolean && to != ColumnKind::Int16 &&
              to != ColumnKind::Int32 && to != ColumnKind::Double) ||
             (to == ColumnKind::Date && takesBytes(from))) &&
            isStoredDateForm(cell.bytes))
            return setText(out, cell.bytes);
        return false;
    }
    return false;
}

}  // namespace platform::ado
