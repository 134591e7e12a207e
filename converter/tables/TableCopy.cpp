#include "converter/tables/TableCopy.h"

#include "converter/core/CloseIfOpen.h"
#include "converter/core/RovuDatabase.h"
#include "converter/core/frmMainTexts.h"

#include "common/Trap.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

#include <limits>
#include <optional>

namespace converter {

using namespace platform::ado;

namespace {

const QString kClassLabel = texts::ClassLabel.toString();
constexpr QStringView kNationalCode = u"gNationalCode";

// The one step that destroys data: only a test that really passed can lead into it.
void emptyCurrentTable(const common::DestroyPermit&, Recordset& rs, Connection& connection, const QString& table)
{
    rs.Open(QStringLiteral("DELETE * FROM ") + table, connection, adOpenKeyset, adLockBatchOptimistic, adCmdUnspecified);
}

// The probes answer false on any failure. A column they missed while the old table shows it
// means the file could not be read whole for a moment: copying on would default real values.
void verifyProbes(const TableSpec& spec, const std::vector<bool>& flags, const Recordset& old)
{
    const QStringList present = old.fields().names();
    for (std::size_t i = 0; i < spec.columns.size(); ++i) {
        const QString name = spec.columns[i].name.toString();
        if (present.contains(name, Qt::CaseInsensitive) != flags[i])
            throw platform::PlatformError(
                platform::errnum::Fail, spec.procName.toString(),
                QStringLiteral("The old table %1 could not be read as a whole (column %2); it was left as it was.")
                    .arg(spec.table.toString(), name));
    }
}

// A file written while its table was read (in place, or another file put at its path) gave
// rows of two versions, which only a copy of one version may replace the current rows with.
void verifyOldFileUnchanged(const TableSpec& spec, const std::optional<FileState>& atStart,
                            const std::optional<FileState>& now)
{
    if (atStart && now && now->unchangedSince(*atStart))
        return;
    const QString text = atStart && now
                             ? QStringLiteral("The old database was written while the table %1 was copied; it was "
                                              "left as it was.")
                             : QStringLiteral("Whether the old database was written while the table %1 was copied "
                                              "cannot be told; it was left as it was.");
    throw platform::PlatformError(platform::errnum::Fail, spec.procName.toString(), text.arg(spec.table.toString()));
}

// A step that failed while the old file had been written since the table began (or taken away)
// met the change, not a fault of its own: the change is what it says, as the end of the table
// would. Without the file's state at the start nothing can be told, and the failure stands.
template <class F>
void runReadingOldFile(F&& f, const TableSpec& spec, const std::optional<FileState>& atStart,
                       const Connection* oldConnection, bool& oldFileChanged)
{
    try {
        std::forward<F>(f)();
    } catch (const platform::PlatformError&) {
        const std::optional<FileState> now = oldConnection ? oldConnection->fileNow() : std::nullopt;
        if (!atStart || (now && now->unchangedSince(*atStart)))
            throw;
        oldFileChanged = true;
        verifyOldFileUnchanged(spec, atStart, now);
    }
}

class TableCopier {
public:
    TableCopier(const TableSpec& spec, std::vector<bool>& flags, CopyContext& ctx)
        : m_spec(spec), m_flags(flags), m_ctx(ctx), m_trap(spec.procName.toString(), kClassLabel),
          m_table(spec.table.toString()), m_from(spec.columns.size()), m_to(spec.columns.size())
    {
        for (const ColumnSpec& column : spec.columns)
            m_names.push_back(column.name.toString());
        m_admin = indexOf(spec.adminColumn);
        m_nationalCode = indexOf(kNationalCode);
        // The defaults that neither the row nor the clock change are made once per table.
        for (const ColumnSpec& column : spec.columns)
            m_fixedDefaults.push_back(isFixed(column.kind) ? std::optional<Variant>(defaultValue(column, false))
                                                           : std::nullopt);
    }

    bool run();

private:
    std::optional<std::size_t> indexOf(QStringView name) const;
    // The fields of a column, found once per table; a field that was not found is looked up
    // again for every row, so that each row records its own failure.
    Field source(std::size_t index) const { return m_from[index] ? *m_from[index] : m_old->fields()(m_names[index]); }
    Field target(std::size_t index) const { return m_to[index] ? *m_to[index] : m_new->fields()(m_names[index]); }
    static void resolve(const Recordset& rs, const std::vector<QString>& names, const std::vector<bool>* only,
                        std::vector<std::optional<Field>>& out);
    void closeBoth();
    bool stop();  // rolls back the replacement and closes; answers false
    bool writeRow();
    void writeColumn(const ColumnSpec& column, std::size_t index, bool rowIsAdmin);
    void writeUserCode(std::size_t index);
    // A write that failed loses the row or the value: the table then counts as not converted.
    template <class F>
    void write(F&& f)
    {
        if (!step(std::forward<F>(f)))
            m_lost = true;
    }
    // A step of the row loop; a failure that the old file's change explains is recorded as that
    // change, and stops the table.
    template <class F>
    bool step(F&& f)
    {
        return m_trap.step([&] {
            runReadingOldFile(std::forward<F>(f), m_spec, m_oldFileAtStart, m_ctx.oldConnection, m_oldFileChanged);
        });
    }
    Variant defaultValue(const ColumnSpec& column, bool rowIsAdmin) const;
    static bool isFixed(Default kind)
    {
        return kind != Default::WriteTime && kind != Default::Today && kind != Default::TodayPlus30 &&
               kind != Default::RowIsAdmin && kind != Default::UserCode && kind != Default::None;
    }
    QDateTime now() const;

    const TableSpec& m_spec;
    std::vector<bool>& m_flags;
    CopyContext& m_ctx;
    common::Trap m_trap;
    QString m_table;
    std::vector<QString> m_names;
    std::vector<std::optional<Field>> m_from;
    std::vector<std::optional<Field>> m_to;
    Recordset* m_old = nullptr;
    Recordset* m_new = nullptr;
    std::optional<FileState> m_oldFileAtStart;  // the old file as the table began
    bool m_inTransaction = false;
    bool m_closing = false;                     // the window's close stopped the table
    bool m_lost = false;                        // a row or a value did not reach the current table
    bool m_oldFileChanged = false;              // a failed step found the old file written since the start
    std::optional<std::size_t> m_admin;         // the column RowIsAdmin comes from
    std::optional<std::size_t> m_nationalCode;  // the guest user code rule's fallback
    std::vector<std::optional<Variant>> m_fixedDefaults;
    // The clock's reading of the current second: a date column holds no finer unit.
    mutable std::int64_t m_nowSecond = std::numeric_limits<std::int64_t>::min();
    mutable QDateTime m_now;
};

std::optional<std::size_t> TableCopier::indexOf(QStringView name) const
{
    for (std::size_t i = 0; i < m_spec.columns.size(); ++i)
        if (m_spec.columns[i].name == name)
            return i;
    return std::nullopt;
}

void TableCopier::resolve(const Recordset& rs, const std::vector<QString>& names, const std::vector<bool>* only,
                          std::vector<std::optional<Field>>& out)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        out[i].reset();
        if (only && !(*only)[i])
            continue;
        try {
            out[i] = rs.fields()(names[i]);
        } catch (const platform::PlatformError&) {
        }
    }
}

void TableCopier::closeBoth()
{
    closeIfOpen(m_trap, m_old);
    closeIfOpen(m_trap, m_new);
}

bool TableCopier::stop()
{
    // Closed first: a rollback the database began by itself is finished once no statement reads.
    closeBoth();
    if (m_inTransaction) {
        m_trap.step([&] { m_ctx.newConnection->RollbackTrans(); });
        m_inTransaction = false;
    }
    // A full disk that stopped the table had no room for its record either; the rollback has
    // given back what the table took.
    m_trap.writeHeldRecords();
    return false;
}

bool TableCopier::run()
{
    if (!*m_ctx.oldRecordset)
        *m_ctx.oldRecordset = std::make_unique<Recordset>();
    if (!*m_ctx.newRecordset)
        *m_ctx.newRecordset = std::make_unique<Recordset>();
    m_old = m_ctx.oldRecordset->get();
    m_new = m_ctx.newRecordset->get();
    closeBoth();
    if (m_ctx.oldConnection)
        m_oldFileAtStart = m_ctx.oldConnection->fileNow();

    m_flags.resize(m_spec.columns.size());
    for (std::size_t i = 0; i < m_spec.columns.size(); ++i)
        m_flags[i] = FieldExists(m_ctx.oldPath(), m_table, m_spec.columns[i].name.toString());

    const QString selectText = QStringLiteral("SELECT * FROM ") + m_table;
    if (!m_trap.step([&] {
            if (!m_ctx.oldConnection)
                throw platform::PlatformError(platform::errnum::ObjectClosed, QStringLiteral("ADODB.Recordset"),
                                              QStringLiteral("The old database is not open."));
            m_old->Open(selectText, *m_ctx.oldConnection, adOpenKeyset, adLockReadOnly, adCmdUnspecified);
        }))
        return stop();

    std::int32_t count = 0;
    if (!m_trap.step([&] { count = m_old->RecordCount(); }))
        return stop();
    if (count <= 0) {
        closeBoth();
        return true;
    }
    if (!m_trap.step([&] { verifyProbes(m_spec, m_flags, *m_old); }))
        return stop();
    resolve(*m_old, m_names, &m_flags, m_from);

    if (!m_trap.step([&] {
            if (!m_ctx.newConnection)
                throw platform::PlatformError(platform::errnum::ObjectClosed, QStringLiteral("ADODB.Connection"),
                                              QStringLiteral("The current database is not open."));
            m_ctx.newConnection->BeginTrans();
        }))
        return stop();
    m_inTransaction = true;

    const auto permit = m_trap.confirm([&] { return count > 0; });
    if (!permit || !m_trap.step([&] { emptyCurrentTable(*permit, *m_new, *m_ctx.newConnection, m_table); }))
        return stop();
    closeIfOpen(m_trap, m_new);
    if (!m_trap.step([&] {
            m_new->Open(selectText, *m_ctx.newConnection, adOpenKeyset, adLockBatchOptimistic, adCmdUnspecified);
        }))
        return stop();
    resolve(*m_new, m_names, nullptr, m_to);

    double& rowIndex = *m_ctx.rowIndex;
    for (rowIndex = 1; rowIndex <= count; rowIndex += 1) {
        // After a full disk or an I/O error the database may have rolled the table back by
        // itself: the rows after it would each commit on their own.
        if (!writeRow() || m_oldFileChanged || m_ctx.newConnection->TransactionLost())
            return stop();
    }

    if (!m_trap.step([&] { verifyOldFileUnchanged(m_spec, m_oldFileAtStart, m_ctx.oldConnection->fileNow()); }))
        return stop();
    if (!m_trap.step([&] { m_ctx.newConnection->CommitTrans(); }))
        return stop();
    m_inTransaction = false;
    // A close that fails now loses nothing: the table is converted.
    m_trap.step([&] { m_old->Close(); });
    m_trap.step([&] { m_new->Close(); });
    return !m_lost;
}

// One old row into one new row. False when the table must stop.
bool TableCopier::writeRow()
{
    // A row that cannot be started is skipped whole, so no column lands in an earlier row.
    bool started = false;
    write([&] {
        m_new->AddNew();
        started = true;
    });
    if (started) {
        bool rowIsAdmin = false;
        // An admin value that is no truth value counts as false, with one record; the copy of
        // the value itself is a write like any other, and lost when its column refuses it.
        if (m_admin && m_flags[*m_admin]) {
            step([&] {
                const Variant v = source(*m_admin).Value();
                rowIsAdmin = !v.isNull() && v.toBool();
            });
        }
        for (std::size_t i = 0; i < m_spec.columns.size(); ++i) {
            writeColumn(m_spec.columns[i], i, rowIsAdmin);
            if (m_closing || m_oldFileChanged)
                return false;
        }
        write([&] { m_new->UpdateBatch(adAffectCurrent); });
    }
    // Without the next old row the table cannot be completed: stop rather than write a row twice.
    return step([&] { m_old->MoveNext(); });
}

void TableCopier::writeColumn(const ColumnSpec& column, std::size_t index, bool rowIsAdmin)
{
    if (m_flags[index]) {
        write([&] { target(index).setValueFrom(source(index)); });
        return;
    }
    if (column.kind == Default::None)
        return;
    if (column.kind == Default::UserCode) {
        writeUserCode(index);
        return;
    }
    if (const std::optional<Variant>& fixed = m_fixedDefaults[index])
        write([&] { target(index).setValue(*fixed); });
    else
        write([&] { target(index).setValue(defaultValue(column, rowIsAdmin)); });
}

void TableCopier::writeUserCode(std::size_t index)
{
    if (m_nationalCode && m_flags[*m_nationalCode]) {
        write([&] { target(index).setValueFrom(source(*m_nationalCode)); });
        return;
    }
    // One clock reading per code; a code already made in this run waits for the next second.
    QString code = MakeUserCode(m_ctx.clock->now());
    while (m_ctx.madeUserCodes && m_ctx.madeUserCodes->contains(code)) {
        if (!m_ctx.pause(1)) {
            m_closing = true;
            return;
        }
        code = MakeUserCode(m_ctx.clock->now());
    }
    if (m_ctx.madeUserCodes)
        m_ctx.madeUserCodes->insert(code);
    write([&] { target(index).setValue(code); });
    if (!m_ctx.pause(1))
        m_closing = true;
}

QDateTime TableCopier::now() const
{
    const std::int64_t second = m_ctx.clock->secondsSinceEpoch();
    if (second != m_nowSecond) {
        m_now = m_ctx.clock->now();
        m_nowSecond = second;
    }
    return m_now;
}

Variant TableCopier::defaultValue(const ColumnSpec& column, bool rowIsAdmin) const
{
    // The clock is read only for the defaults that take it, for each written column.
    switch (column.kind) {
    case Default::EmptyText:
        return QStringLiteral("");
    case Default::Number:
        return column.number;
    case Default::True:
        return true;
    case Default::False:
        return false;
    case Default::Text:
        return column.text.toString();
    case Default::WriteTime:
        return now();
    case Default::Today:
        return QDateTime(now().date(), QTime(0, 0));
    case Default::TodayPlus30:
        return QDateTime(now().date().addDays(30), QTime(0, 0));
    case Default::TodayShamsi:
        return m_ctx.stamps->TodayShamsi;
    case Default::MonthLaterShamsi:
        return m_ctx.stamps->MonthLaterShamsi;
    case Default::TimeNowText:
        return m_ctx.stamps->TimeNowText;
    case Default::RowIsAdmin:
        return rowIsAdmin;
    case Default::GuestPassword:
        return m_ctx.guestPassword;
    case Default::UserCode:
    case Default::None:
        break;
    }
    return {};
}

}  // namespace

QString MakeUserCode(const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    return QString::number(d.year()) + QString::number(d.month()) + QString::number(d.day()) +
           QString::number(t.hour()) + QString::number(t.minute()) + QString::number(t.second());
}

bool CopyTable(const TableSpec& spec, bool tableFlag, std::vector<bool>& columnFlags, CopyContext& ctx)
{
    if (!tableFlag)
        return true;
    return TableCopier(spec, columnFlags, ctx).run();
}

}  // namespace converter
