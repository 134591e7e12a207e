/*
 * Derives the sample tables from the converters' own column lists, so a column added there appears
 * here too. The current and the old schema share one path, schema() and tableOf(), and differ by a
 * pointer to the old options that is null for the current one. Each column's SQL type follows from
 * its default kind, with a small table for columns that have none. The resulting SampleTable is
 * plain data that createTableText turns into SQL.
 */
#include "tools/SampleSchema.h"

#include <stdexcept>

namespace sampledb {
namespace {

using converter::Default;

// Columns that the converter leaves to the current table's own default carry no kind to read
// a type from; these are theirs.
struct TypeOverride {
    QStringView column;
    QStringView sqlType;
};
// Consulted only for Default::None; an entry for a column of another kind has no effect.
constexpr TypeOverride kNoDefaultTypes[] = {
    {u"CreditChangeType", u"INTEGER"},
    {u"CreditChangeTypeText", u"TEXT"},
    {u"gLastActivityMiladi", u"DATETIME"},
};

// What the previous release's tables lacked, so that a conversion shows every kind of default
// at work. A prefix rule covers a family of columns. tblWaitList was complete already.
struct Gap {
    QStringView table;
    QStringView column;
    // When true, column is only the beginning of the names covered.
    bool prefix = false;
};
constexpr Gap kOldReleaseGaps[] = {
    {u"tblServiceS", u"rDate"},
    {u"tblServicesSel", u"PayGC"},
    {u"tblServicesSel", u"sCount"},
    {u"tblServicesSel", u"nDateTime"},
    {u"tblStations", u"usbEnabled"},
    {u"tblStations", u"usbReadOnly"},
    {u"tblStationsActivity", u"NoCalcInReports"},
    {u"tblStationsActivity", u"nDateTime"},
    {u"tblUsers", u"Allow", true},  // the 29 permission flags; isAdmin and isCustom were there
    {u"tblUsersActivity", u"nDateTime"},
    {u"tblUserCredit", u"CreditChangeType"},
    {u"tblUserCredit", u"CreditChangeTypeText"},
    {u"tblUserCredit", u"UserType"},
    {u"tblUserCredit", u"UserTypeText"},
    // Guests: no month-day, hour or station limits yet, so about half of the columns.
    {u"tblGuestUsers", u"gLastActivityMiladi"},
    {u"tblGuestUsers", u"gMonthDay", true},
    {u"tblGuestUsers", u"gSpecialDates"},
    {u"tblGuestUsers", u"gTime", true},
    {u"tblGuestUsers", u"gAllStationAllowed"},
    {u"tblGuestUsers", u"gAllowedStation"},
    {u"tblGuestUsers", u"nDateTime"},
};

// Bound to the guest table, so a column of the same name elsewhere stays.
bool isUserCodeColumn(QStringView table, QStringView column)
{
    return table == u"tblGuestUsers" && (column == u"gUserCode" || column == u"gNationalCode");
}

SampleTable tableOf(const converter::TableSpec& spec, const OldSchemaOptions* old)
{
    SampleTable table{spec.table.toString(), {}};
    for (const converter::ColumnSpec& column : spec.columns) {
        // fullColumns switches off this gap list only. Together with noUserCodes it gives a guest
        // table with everything but the two code columns.
        if (old && !old->fullColumns && oldReleaseLacks(spec.table, column.name))
            continue;
        if (old && old->noUserCodes && isUserCodeColumn(spec.table, column.name))
            continue;
        table.columns.append({column.name.toString(), sqlTypeOf(column)});
    }
    // Each old converter table ends with one column that no converter lists.
    if (old)
        table.columns.append({kUnlistedColumn, QStringLiteral("TEXT")});
    return table;
}

QList<SampleTable> schema(const OldSchemaOptions* old)
{
    QList<SampleTable> tables;
    for (const converter::TableSpec* spec : converter::allTableSpecs())
        tables.append(tableOf(*spec, old));
    // Built by hand because it has no converter. The false is hasId, so the table is AppVer alone,
    // and as it bypasses tableOf it gets no unlisted column either.
    tables.append({kAppInfoTable, {{QStringLiteral("AppVer"), QStringLiteral("TEXT")}}, false});
    return tables;
}

}  // namespace

QString sqlTypeOf(const converter::ColumnSpec& column)
{
    // No default branch, so a compiler can warn when a new kind is not handled.
    switch (column.kind) {
    case Default::EmptyText:
    case Default::Text:
    case Default::TodayShamsi:
    case Default::MonthLaterShamsi:
    case Default::TimeNowText:
    case Default::GuestPassword:
    case Default::UserCode:
        return QStringLiteral("TEXT");
    case Default::Number:
        return QStringLiteral("INTEGER");
    case Default::True:
    case Default::False:
    case Default::RowIsAdmin:
        return QStringLiteral("BOOLEAN");
    case Default::WriteTime:
    case Default::Today:
    case Default::TodayPlus30:
        return QStringLiteral("DATETIME");
    case Default::None:
        break;
    }
    for (const TypeOverride& o : kNoDefaultTypes) {
        if (o.column == column.name)
            return o.sqlType.toString();
    }
    // A column without a kind needs an entry in kNoDefaultTypes. Failing here names the column
    // instead of creating it with a guessed type.
    throw std::logic_error("no SQL type for column " + column.name.toString().toStdString());
}

bool oldReleaseLacks(QStringView table, QStringView column)
{
    for (const Gap& gap : kOldReleaseGaps) {
        // Case-sensitive. The gTime entry, a prefix, covers every guest column beginning with
        // gTime, while gAllowedStation matches that one name only.
        if (gap.table == table && (gap.prefix ? column.startsWith(gap.column) : column == gap.column))
            return true;
    }
    return false;
}

QList<SampleTable> currentSchema()
{
    return schema(nullptr);
}

QList<SampleTable> oldSchema(const OldSchemaOptions& options)
{
    return schema(&options);
}

QString createTableText(const SampleTable& table)
{
    QStringList columns;
    if (table.hasId)
        columns.append(QStringLiteral("ID INTEGER PRIMARY KEY"));
    for (const SampleColumn& column : table.columns)
        columns.append(column.name + QLatin1Char(' ') + column.sqlType);
    // Names go in unquoted, so they have to be plain identifiers. tblAppInfo gives CREATE TABLE
    // tblAppInfo (AppVer TEXT).
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(QStringLiteral(", ")));
}

}  // namespace sampledb
