/*
 * Runs one SQLite statement as a forward-moving recordset. Open prepares the translated text; a
 * statement without result columns runs at once, any other is handed to RecordsetImpl, which steps
 * it row by row. Field handles read the statement's current row, or the pending buffer while a new
 * row is being added. AddNew starts that buffer, and UpdateBatch, MoveNext or a further AddNew
 * turns it into an INSERT that names just the fields that were set. A non-null connection pointer
 * is what marks the recordset as open, and close() clears all of this state together.
 */
#include "platform/ado/Recordset.h"

#include "platform/ado/AdoErrors.h"
#include "platform/ado/Connection.h"
#include "platform/ado/ConnectionImpl.h"
#include "platform/ado/JetSql.h"
#include "platform/ado/RecordsetImpl.h"

#include <QSet>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace platform::ado {

namespace {

[[noreturn]] void raiseNoCurrentRecord()
{
    raise(adoerr::NoCurrentRecord, recordsetSource(),
          QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                         "Requested operation requires a current record."));
}

// adLockUnspecified (-1) counts as not updatable, just like adLockReadOnly.
bool isUpdatableLock(int lockType)
{
    return lockType == adLockPessimistic || lockType == adLockOptimistic || lockType == adLockBatchOptimistic;
}

bool knowsRecordCount(int cursorType)
{
    return cursorType == adOpenKeyset || cursorType == adOpenStatic;
}

// The names come from the database's own schema. In an INSERT's table and column list a quoted
// name is always a name, so quoting only keeps odd characters in them harmless.
QString quotedName(const QString& name)
{
    // An embedded quote is doubled: a"b comes out as "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The rows a SELECT yields, by COUNT over it; a statement that cannot be wrapped (a PRAGMA)
// is counted by stepping a copy. Neither holds rows in memory.
std::int32_t countRows(sqlite3* db, sqlite3_stmt* statement)
{
    // The text goes inside parentheses, where a closing semicolon would be a syntax error. The
    // loop also takes off repeated ones: "SELECT c FROM t; ;" loses one, is trimmed, then loses
    // the other.
    QString sql = QString::fromUtf8(sqlite3_sql(statement)).trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    Statement counter;
    try {
        counter = prepareStatement(db, QStringLiteral("SELECT COUNT(*) FROM (") + sql + QLatin1Char(')'));
    } catch (const PlatformError&) {
        // A separate copy is stepped because stepping the recordset's own statement would move its
        // current row.
        Statement copy = prepareStatement(db, sql);
        std::int64_t rows = 0;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(copy.get())) == SQLITE_ROW)
            ++rows;
        if (rc != SQLITE_DONE)
            throw sqliteError(db, rc);
        // A count beyond the 32-bit range is reported as INT32_MAX instead of wrapping to a
        // negative number.
        return static_cast<std::int32_t>(std::min<std::int64_t>(rows, INT32_MAX));
    }
    const int rc = sqlite3_step(counter.get());
    if (rc != SQLITE_ROW)
        throw sqliteError(db, rc);
    return static_cast<std::int32_t>(std::min<std::int64_t>(sqlite3_column_int64(counter.get(), 0), INT32_MAX));
}

// SQLite numbers parameters from 1, so the first cell bound goes to parameter 1. Text and blobs
// are bound without a copy, and the cell's buffer has to stay unchanged until the statement has
// been stepped and reset.
void bindCell(sqlite3_stmt* statement, int parameter, const Cell& cell)
{
    switch (cell.storage) {
    case Cell::Storage::Null:
        sqlite3_bind_null(statement, parameter);
        break;
    case Cell::Storage::Integer:
        sqlite3_bind_int64(statement, parameter, cell.integer);
        break;
    case Cell::Storage::Real:
        sqlite3_bind_double(statement, parameter, cell.real);
        break;
    // The cell outlives the step; the statement is reset before the row changes.
    case Cell::Storage::Text:
        sqlite3_bind_text(statement, parameter, cell.bytes.constData(), static_cast<int>(cell.bytes.size()),
                          SQLITE_STATIC);
        break;
    case Cell::Storage::Blob:
        sqlite3_bind_blob(statement, parameter, cell.bytes.constData(), static_cast<int>(cell.bytes.size()),
                          SQLITE_STATIC);
        break;
    }
}

}  // namespace

// ----- RecordsetImpl

void RecordsetImpl::requireOpen() const
{
    if (!isOpen())
        raiseClosed(recordsetSource());
}

// The closed state and an index outside the columns raise the same error, so a Field handle kept
// after close() is refused here instead of reading past the vector.
const ColumnInfo& RecordsetImpl::column(int index) const
{
    if (!isOpen() || index < 0 || index >= static_cast<int>(columns.size()))
        raiseClosed(fieldSource());
    return columns[static_cast<std::size_t>(index)];
}

int RecordsetImpl::indexOf(const QString& name) const
{
    // The exact spelling wins, which keeps columns that differ only in case apart: with "Id" and
    // "ID" both present, each is found by its own spelling, while "id" falls through to the folded
    // map and finds the first of them.
    const auto exact = exactNames.constFind(name);
    if (exact != exactNames.constEnd())
        return *exact;
    return foldedNames.value(name.toCaseFolded(), -1);
}

// Takes over the statement and leaves the recordset on its first row, or at EOF when there is
// none. If finding the write target or the first step throws, the recordset is closed again before
// the error goes on to the caller.
void RecordsetImpl::open(std::shared_ptr<ConnectionImpl> conn, Statement statement, int cursorType, int lockType)
{
    sqlite3_stmt* st = statement.get();
    const int count = sqlite3_column_count(st);
    columns.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
        columns.push_back({name, columnKindOf(sqlite3_column_decltype(st, i))});
        // A name given twice finds its first column.
        if (!exactNames.contains(name))
            exactNames.insert(name, i);
        const QString folded = name.toCaseFolded();
        if (!foldedNames.contains(folded))
            foldedNames.insert(folded, i);
    }
    rows = std::move(statement);
    connection = std::move(conn);
    // The connection keeps a raw pointer to this object. It is entered before the try block so
    // that close() in the handler takes it out again.
    connection->recordsets.push_back(this);
    try {
        findWriteTarget(lockType);
        // Counted when first asked: a probe that only looks at the fields never scans the table.
        countPending = knowsRecordCount(cursorType);
        recordCount = -1;
        step();
    } catch (...) {
        close();
        throw;
    }
}

// Decides whether rows can be added. Each early return leaves the table name empty, which is what
// updatable() tests. With an updatable lock, "SELECT a, b FROM t" gives table t with targets a and
// b; "SELECT a, a FROM t" and "SELECT a + 1 FROM t" stay read-only.
void RecordsetImpl::findWriteTarget(int lockType)
{
    if (!isUpdatableLock(lockType))
        return;
    sqlite3_stmt* st = rows.get();
    QString tableName;
    std::vector<QString> targets;
    QSet<QString> seen;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const char* database = sqlite3_column_database_name(st, i);
        const char* tableOfColumn = sqlite3_column_table_name(st, i);
        const char* origin = sqlite3_column_origin_name(st, i);
        if (!database || !tableOfColumn || !origin || std::strcmp(database, "main") != 0)
            return;  // an expression, or a column of an attached database
        const QString t = QString::fromUtf8(tableOfColumn);
        const QString c = QString::fromUtf8(origin);
        if ((i > 0 && t != tableName) || seen.contains(c.toCaseFolded()))
            return;  // more than one table, or one column twice
        tableName = t;
        seen.insert(c.toCaseFolded());
        targets.push_back(c);
    }
    // The members are filled only after every column has passed, so a refused statement leaves no
    // half-set target. The buffers get one slot per field and are indexed by the field's position.
    table = tableName;
    targetColumns = std::move(targets);
    pending.assign(columns.size(), Cell{});
    pendingSet.assign(columns.size(), false);
    lastValues.assign(columns.size(), std::nullopt);
    lastCells.assign(columns.size(), Cell{});
}

// Drops a buffered new row without writing it. The statements are released before the connection
// reference, since this may be the last reference to the connection they were prepared on.
void RecordsetImpl::close()
{
    // This pointer refers to a statement owned by the inserts map, so it is cleared before the map
    // is.
    lastInsert = nullptr;
    lastMask.clear();
    inserts.clear();
    rows.reset();
    columns.clear();
    exactNames.clear();
    foldedNames.clear();
    table.clear();
    targetColumns.clear();
    adding = false;
    pending.clear();
    pendingSet.clear();
    lastValues.clear();
    lastCells.clear();
    eof = true;
    recordCount = -1;
    countPending = false;
    if (connection) {
        auto& open = connection->recordsets;
        open.erase(std::remove(open.begin(), open.end(), this), open.end());
        connection.reset();
    }
}

// Any result but a row sets eof, an error included: after a failed step there is no current row to
// read.
void RecordsetImpl::step()
{
    const int rc = sqlite3_step(rows.get());
    eof = rc != SQLITE_ROW;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw sqliteError(connection->db, rc);
}

void RecordsetImpl::beginNewRow()
{
    // The cells keep their buffers for the next row; only the set ones are read or written.
    std::fill(pendingSet.begin(), pendingSet.end(), false);
    adding = true;
}

void RecordsetImpl::writePending()
{
    // The buffered row is given up before the insert runs: a row the database refuses is
    // dropped, never kept for a later UpdateBatch to retry.
    adding = false;
    connection->beginWrite();
    // Parameters are numbered over the set fields only, in field order, the order in which
    // insertSql lists the names. With fields 0 and 2 of three set, pending[0] goes to parameter 1
    // and pending[2] to parameter 2.
    sqlite3_stmt* insert = insertFor(pendingSet);
    int parameter = 1;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (pendingSet[i])
            bindCell(insert, parameter++, pending[i]);
    }
    const int rc = sqlite3_step(insert);
    if (rc != SQLITE_DONE) {
        // The error is taken first, because further SQLite calls can change the error state of the
        // connection.
        PlatformError error = sqliteError(connection->db, rc);
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        throw error;
    }
    // Every parameter is bound again before the next step: clearing them would be work for nothing.
    sqlite3_reset(insert);
}

// Rows that set the same fields share one prepared INSERT. A run of such rows is served by
// comparing the mask with the last one, without hashing it. When preparing throws, the last mask
// and statement still belong together, as they are replaced only afterwards.
sqlite3_stmt* RecordsetImpl::insertFor(const std::vector<bool>& mask)
{
    if (lastInsert && lastMask == mask)
        return lastInsert;
    auto it = inserts.find(mask);
    if (it == inserts.end())
        it = inserts.emplace(mask, prepareStatement(connection->db, insertSql(mask))).first;
    lastMask = mask;
    lastInsert = it->second.get();
    return lastInsert;
}

// For table t with columns a, b and c and the mask true, false, true, the text is INSERT INTO "t"
// ("a", "c") VALUES (?, ?).
QString RecordsetImpl::insertSql(const std::vector<bool>& mask) const
{
    QStringList names;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i])
            names << quotedName(targetColumns[i]);
    }
    const QString into = QStringLiteral("INSERT INTO ") + quotedName(table);
    if (names.isEmpty())
        return into + QStringLiteral(" DEFAULT VALUES");
    return into + QStringLiteral(" (") + names.join(QLatin1String(", ")) + QStringLiteral(") VALUES (") +
           QStringList(names.size(), QStringLiteral("?")).join(QLatin1String(", ")) + QLatin1Char(')');
}

// ----- Field, Fields

QString Field::Name() const
{
    return m_rs->column(m_index).name;
}

Variant Field::Value() const
{
    const ColumnInfo& column = m_rs->column(m_index);
    const auto index = static_cast<std::size_t>(m_index);
    // The new row is looked at before EOF, so its fields can be read even when the SELECT yielded
    // no rows.
    if (m_rs->adding)
        return m_rs->pendingSet[index] ? valueOf(column.kind, viewOf(m_rs->pending[index])) : Variant::null();
    if (m_rs->eof)
        raiseNoCurrentRecord();
    return valueOf(column.kind, viewOfColumn(m_rs->rows.get(), m_index));
}

void Field::setValue(const Variant& v)
{
    // The column is looked up first, so a closed recordset reports that it is closed rather than
    // that it is not updatable.
    const ColumnInfo& column = m_rs->column(m_index);
    if (!m_rs->adding)
        raiseNotUpdatable(recordsetSource());
    const auto index = static_cast<std::size_t>(m_index);
    // The same value as last time in this column (a default written into every row) is stored
    // the same way: the stored form made then is shared.
    std::optional<Variant>& last = m_rs->lastValues[index];
    // The types must match as well as the values, since a value's type can affect the form in
    // which it is stored.
    if (last && last->type() == v.type() && *last == v) {
        m_rs->pending[index] = m_rs->lastCells[index];
    } else {
        // A value that cannot be converted throws here, before the buffer, the remembered pair or
        // the set flag is touched.
        m_rs->pending[index] = cellFor(column.kind, v, column.name);
        m_rs->lastCells[index] = m_rs->pending[index];
        last = v;
    }
    m_rs->pendingSet[index] = true;
}

// Copies the stored cell when the source stands on a row it has read and directCell accepts the
// two column kinds. Every other case, a closed or exhausted source included, goes through Value()
// and setValue(), which raise the errors. The direct way leaves lastValues and lastCells alone, so
// the two still match each other.
void Field::setValueFrom(const Field& source)
{
    const ColumnInfo& column = m_rs->column(m_index);
    const ColumnInfo& from = source.m_rs->column(source.m_index);
    if (m_rs->adding && !source.m_rs->adding && !source.m_rs->eof) {
        const CellView view = viewOfColumn(source.m_rs->rows.get(), source.m_index);
        const auto index = static_cast<std::size_t>(m_index);
        if (directCell(from.kind, column.kind, view, m_rs->pending[index])) {
            m_rs->pendingSet[index] = true;
            return;
        }
    }
    setValue(source.Value());
}

int Fields::Count() const
{
    return static_cast<int>(m_rs->columns.size());
}

Field Fields::Item(const QString& name) const
{
    const int index = m_rs->indexOf(name);
    if (index < 0)
        raise(errnum::ItemNotFound, recordsetSource(),
              QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
    return Field(m_rs, index);
}

QStringList Fields::names() const
{
    QStringList result;
    for (const ColumnInfo& column : m_rs->columns)
        result << column.name;
    return result;
}

// ----- Recordset

Recordset::Recordset() : m_impl(std::make_unique<RecordsetImpl>()) {}

// The connection lists the implementation by raw pointer, so close() must remove that entry before
// the object is freed.
Recordset::~Recordset()
{
    if (m_impl->isOpen())
        m_impl->close();
}

void Recordset::Open(const QString& source, Connection& activeConnection, int cursorType, int lockType, int options)
{
    Q_UNUSED(options);
    if (m_impl->isOpen())
        raise(adoerr::ObjectOpen, recordsetSource(),
              QStringLiteral("Operation is not allowed when the object is open."));
    const std::shared_ptr<ConnectionImpl>& connection = activeConnection.impl();
    if (!connection->db)
        raise(adoerr::ConnectionUnusable, recordsetSource(),
              QStringLiteral("The connection cannot be used to perform this operation. It is either closed or "
                             "invalid in this context."));
    Statement statement = prepareStatement(connection->db, translateJetSql(source));
    connection->noteStatement(statement.get());
    // The test is on columns, not rows: a SELECT that finds nothing still has columns, and opens
    // at EOF.
    if (sqlite3_column_count(statement.get()) == 0) {
        connection->beginWrite();
        runStatement(connection->db, statement.get());  // DELETE and the like: done, and no recordset to open
        return;
    }
    m_impl->open(connection, std::move(statement), cursorType, lockType);
}

int Recordset::State() const
{
    return m_impl->isOpen() ? adStateOpen : adStateClosed;
}

void Recordset::Close()
{
    m_impl->requireOpen();
    m_impl->close();
}

// The first call on a keyset or static cursor does the counting and later calls return the kept
// number. If the counting throws, it stays pending and the next call tries again.
std::int32_t Recordset::RecordCount() const
{
    m_impl->requireOpen();
    if (m_impl->countPending) {
        m_impl->recordCount = countRows(m_impl->connection->db, m_impl->rows.get());
        m_impl->countPending = false;
    }
    return m_impl->recordCount;
}

bool Recordset::Eof() const
{
    m_impl->requireOpen();
    return m_impl->eof;
}

// When writing the buffered row throws, the step is not taken and the recordset stays on the row
// it was on.
void Recordset::MoveNext()
{
    m_impl->requireOpen();
    if (m_impl->eof)
        raiseNoCurrentRecord();
    if (m_impl->adding)
        m_impl->writePending();  // moving off a new row writes it
    m_impl->step();
}

void Recordset::AddNew()
{
    m_impl->requireOpen();
    if (!m_impl->updatable())
        raiseNotUpdatable(recordsetSource());
    if (m_impl->adding)
        m_impl->writePending();
    // Reached only when no earlier row was waiting or its insert succeeded. The reading position
    // does not move, so after the new row is written the fields show the same current row as
    // before.
    m_impl->beginNewRow();
}

void Recordset::UpdateBatch(int affectRecords)
{
    Q_UNUSED(affectRecords);  // only one new row is ever buffered
    m_impl->requireOpen();
    if (!m_impl->updatable())
        raiseNotUpdatable(recordsetSource());
    if (m_impl->adding)
        m_impl->writePending();
}

}  // namespace platform::ado
