#pragma once

#include <QStringView>

#include <cstdint>
#include <span>

namespace converter {

// What a converter writes into a column that the old table lacks.
enum class Default {
    EmptyText,  // ""
    Number,     // ColumnSpec::number as a 16-bit integer
    True,
    False,
    Text,         // ColumnSpec::text
    WriteTime,    // the clock's date and time when the column is written
    Today,        // the clock's date, no time of day
    TodayPlus30,  // the clock's date plus 30 days
    TodayShamsi,  // run stamps
    MonthLaterShamsi,
    TimeNowText,
    RowIsAdmin,     // the row's own isAdmin as a truth value
    GuestPassword,  // the DefaultGuestPassword setting
    UserCode,       // the guest user code rule
    None,           // not written: the current table's own default applies
};

struct ColumnSpec {
    QStringView name;
    Default kind;
    std::int16_t number = 0;
    QStringView text = {};
};

// One table converter: the procedure name of its log records, its table and its columns in
// the order they are probed and written. adminColumn names the column RowIsAdmin comes from.
struct TableSpec {
    QStringView procName;
    QStringView table;
    std::span<const ColumnSpec> columns;
    QStringView adminColumn = {};
};

// The converters' tables, in the order of the run.
extern const TableSpec kGuestUsersTable;
extern const TableSpec kServicesTable;
extern const TableSpec kSaledServicesTable;
extern const TableSpec kStationsTable;
extern const TableSpec kStationActivityTable;
extern const TableSpec kOperatorsTable;
extern const TableSpec kOperatorsActivityTable;
extern const TableSpec kWaitTable;
extern const TableSpec kUserCridtTable;

// All of them, in that order.
std::span<const TableSpec* const> allTableSpecs();

}  // namespace converter
