/*
 * Builds a filled sample database from one set of options. createSampleDatabase makes the file,
 * then creates the tables and fills them inside a single transaction, so a failure leaves no
 * half-filled tables committed. Which tables exist and how many rows each receives are decided by
 * two separate functions that callers can also ask for the expected result.
 */
#include "tools/SampleDatabase.h"

#include "converter/core/RovuDatabase.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

namespace sampledb {
namespace {

using namespace platform::ado;

long long fillTable(Connection& db, const SampleTable& table, int rows, const SampleOptions& options)
{
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM ") + table.name, db, adOpenKeyset, adLockBatchOptimistic, adCmdUnspecified);
    // One generator per table, asked row by row and column by column; another order would give
    // other values.
    SampleValues values(options.flavour, table);
    const bool appInfo = table.name == kAppInfoTable;
    for (int row = 0; row < rows; ++row) {
        rs.AddNew();
        const Fields fields = rs.fields();
        // Fields are set by name and only for listed columns, so ID gets no value here.
        for (int i = 0; i < table.columns.size(); ++i)
            fields(table.columns[i].name).setValue(appInfo ? Variant(options.version) : values.value(i, row));
        rs.UpdateBatch(adAffectCurrent);
    }
    rs.Close();
    return rows;
}

}  // namespace

QList<SampleTable> schemaFor(const SampleOptions& options)
{
    return options.flavour == Flavour::Old ? oldSchema(options.old) : currentSchema();
}

int rowCountFor(const SampleOptions& options, const QString& table)
{
    if (table == kAppInfoTable)
        return 1;
    // Comes before the guest rule: with bigTable tblGuestUsers, bigRows 500 and guests 5, the
    // table gets 500 rows.
    if (!options.bigTable.isEmpty() && table == options.bigTable)
        return options.bigRows;
    if (table == u"tblGuestUsers" && options.guests >= 0)
        return options.guests;
    return options.rows;
}

long long createSampleDatabase(const QString& path, const SampleOptions& options)
{
    const QString connectionText = converter::RovuConnectionText(path);
    CreateDatabase(connectionText);
    Connection db;
    db.Open(connectionText, QString(), QString(), adConnectUnspecified);
    const QList<SampleTable> tables = schemaFor(options);
    long long written = 0;
    // One transaction: a hundred thousand rows commit once, not row by row.
    db.BeginTrans();
    try {
        for (const SampleTable& table : tables)
            db.Execute(createTableText(table));
        for (const SampleTable& table : tables)
            written += fillTable(db, table, rowCountFor(options, table.name), options);
        db.CommitTrans();
    } catch (...) {
        // A rollback that fails as well must not replace the exception being handled.
        try {
            db.RollbackTrans();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    db.Close();
    return written;
}

}  // namespace sampledb
