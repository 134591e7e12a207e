/*
 * Describes the converter's tables as data: which columns are carried over, and what a new row
 * receives where the old table lacks one. The table copier probes the old table for each listed
 * name, copies the columns it finds and writes the default for the others. A column's position
 * also indexes the copier's flags and field lists, so those follow the order given here. The specs
 * only view these arrays, which exist for the whole run.
 */
#include "converter/tables/ConverterTable.h"

namespace converter {
namespace {

using D = Default;

// The third value counts only for Number: an old table without sPrice gives 0 in every row.
// TodayShamsi comes from the run's stamps, so all rows share one date.
constexpr ColumnSpec kServicesColumns[] = {
    {u"ServiceName", D::EmptyText},
    {u"sPrice", D::Number, 0},
    {u"sRowNum", D::Number, 0},
    {u"rDate", D::TodayShamsi},
};

// A sale without a recorded count is taken as one item. A missing nDateTime receives the time of
// the conversion, not of the sale, while missing sDate and sTime stay empty.
constexpr ColumnSpec kSaledServicesColumns[] = {
    {u"Buyer", D::EmptyText}, {u"ECNumber", D::EmptyText}, {u"ServiceName", D::EmptyText}, {u"sCount", D::Number, 1},
    {u"sRate", D::Number, 0}, {u"sPrice", D::Number, 0},   {u"sDiscount", D::False},       {u"PayGC", D::True},
    {u"sDate", D::EmptyText}, {u"sTime", D::EmptyText},    {u"ssUserName", D::EmptyText},  {u"nDateTime", D::WriteTime},
};

constexpr ColumnSpec kStationsColumns[] = {
    {u"StationName", D::EmptyText}, {u"StationIP", D::EmptyText},  {u"StationMacs", D::EmptyText},
    {u"sUsage", D::Number, 0},      {u"isOutOfNetwork", D::False}, {u"BandWidthRate", D::EmptyText},
    {u"usbEnabled", D::Number, 1},  // the number 1, not true
    {u"usbReadOnly", D::Number, 0}, {u"sTprice", D::Number, 0},    {u"sTtime", D::Number, 0},
    {u"rDate", D::TodayShamsi},
};

// Each default stands by itself and no sum is worked out. If the old table has TimePrice 500 but
// no TotalPrice, the new row holds 500 and a total of 0.
constexpr ColumnSpec kStationActivityColumns[] = {
    {u"uName", D::EmptyText},         {u"UCode", D::EmptyText},        {u"UNCode", D::EmptyText},
    {u"ECNumber", D::EmptyText},      {u"StationName", D::EmptyText},  {u"sDate", D::EmptyText},
    {u"sTime", D::EmptyText},         {u"tTime", D::EmptyText},        {u"eTime", D::EmptyText},
    {u"DLT", D::Number, 0},           {u"UPT", D::Number, 0},          {u"PrintCount", D::Number, 0},
    {u"TimePrice", D::Number, 0},     {u"DLP", D::Number, 0},          {u"UPP", D::Number, 0},
    {u"NetPrice", D::Number, 0},      {u"ServicePrice", D::Number, 0}, {u"TotalPrice", D::Number, 0},
    {u"DiscountPrice", D::Number, 0}, {u"ResivedPrice", D::Number, 0}, {u"PayGC", D::True},
    {u"NoCalcInReports", D::False},   {u"tOpereator", D::EmptyText},   {u"nDateTime", D::WriteTime},
};

// RowIsAdmin repeats the row's old isAdmin for a permission the old table lacks: without
// AllowAddUsers, an administrator gets true and another operator false. Columns marked True are
// granted to both. A permission that exists is copied as it is, even for an administrator. If
// isAdmin itself is absent or null, the RowIsAdmin defaults are false.
constexpr ColumnSpec kOperatorsColumns[] = {
    {u"UserName", D::EmptyText},
    {u"uName", D::EmptyText},
    {u"uFamily", D::EmptyText},
    {u"passWord", D::EmptyText},
    {u"isAdmin", D::RowIsAdmin},
    {u"isCustom", D::False},
    {u"AllowChangeSettings", D::RowIsAdmin},
    {u"AllowViewSettings", D::True},
    {u"AllowViewSecurityKey", D::RowIsAdmin},
    {u"AllowViewAdminUserPass", D::RowIsAdmin},
    {u"AllowAddUsers", D::RowIsAdmin},
    {u"AllowRemUsers", D::RowIsAdmin},
    {u"AllowEditUsers", D::RowIsAdmin},
    {u"AllowChangeUserLevel", D::RowIsAdmin},
    {u"AllowAddStation", D::RowIsAdmin},
    {u"AllowRemStation", D::RowIsAdmin},
    {u"AllowEditStation", D::RowIsAdmin},
    {u"AllowAddService", D::RowIsAdmin},
    {u"AllowRemService", D::RowIsAdmin},
    {u"AllowEditService", D::RowIsAdmin},
    {u"AllowAddSeledService", D::True},
    {u"AllowRemSeledService", D::RowIsAdmin},
    {u"AllowViewUsersPassword", D::RowIsAdmin},
    {u"AllowViewClientMonitor", D::RowIsAdmin},
    {u"AllowViewClientProccess", D::RowIsAdmin},
    {u"AllowSendFileToClient", D::True},
    {u"AllowChangeClientIEHomePage", D::True},
    {u"AllowCloseStations", D::True},
    {u"AllowCloseForEverStations", D::RowIsAdmin},
    {u"AllowViewStationsReports", D::RowIsAdmin},
    {u"AllowViewFinancialReport", D::RowIsAdmin},
    {u"AllowViewUsersReport", D::RowIsAdmin},
    {u"AllowMakeBackUp", D::True},
    {u"AllowRestoreBackUp", D::RowIsAdmin},
    {u"AllowRemoveDbData", D::RowIsAdmin},
};

// WriteTime is taken from a clock reading kept for the current second, so rows written within the
// same second share one value.
constexpr ColumnSpec kOperatorsActivityColumns[] = {
    {u"UserName", D::EmptyText},  {u"aDate", D::EmptyText},     {u"aTime", D::EmptyText},
    {u"uActivity", D::EmptyText}, {u"nDateTime", D::WriteTime},
};

// EmptyText writes an empty string, which is not the same as leaving the column null.
constexpr ColumnSpec kWaitColumns[] = {
    {u"wName", D::EmptyText},
    {u"wSystem", D::EmptyText},
    {u"wDate", D::EmptyText},
    {u"wTime", D::EmptyText},
};

constexpr ColumnSpec kUserCridtColumns[] = {
    {u"UserCode", D::EmptyText},
    {u"UserTypeText", D::Text, 0, u"عضو"},
    {u"UserName", D::EmptyText},
    {u"UserFamily", D::EmptyText},
    {u"FatherName", D::EmptyText},
    {u"UserNationalCode", D::EmptyText},
    {u"userLastCredit", D::Number, 0},
    {u"UserCurrentCredit", D::Number, 0},
    {u"CreditChangeFactor", D::Number, 0},
    {u"CreditChangeType", D::None},
    {u"CreditChangeTypeText", D::None},
    {u"uOperator", D::EmptyText},
    {u"tDate", D::EmptyText},
    {u"tTime", D::EmptyText},
    {u"rDate", D::WriteTime},
    {u"UserType", D::Number, 1},
};

}  // namespace

// The header's extern declarations make these constants visible to other files; a const at
// namespace scope is otherwise local to its own. The table name is joined unchanged into the
// SELECT and DELETE texts and serves both databases.
const TableSpec kServicesTable{u"RecoverServicesTable", u"tblServiceS", kServicesColumns};
const TableSpec kSaledServicesTable{u"RecoverSaledServicesTable", u"tblServicesSel", kSaledServicesColumns};
const TableSpec kStationsTable{u"RecoverStationsTable", u"tblStations", kStationsColumns};
const TableSpec kStationActivityTable{u"RecoverStationActivityTable", u"tblStationsActivity", kStationActivityColumns};
// The last argument must match a listed column in exact letter case. Otherwise the copier finds no
// admin column and every RowIsAdmin default becomes false.
const TableSpec kOperatorsTable{u"RecoverOperatorsTable", u"tblUsers", kOperatorsColumns, u"isAdmin"};
const TableSpec kOperatorsActivityTable{u"RecoverOperatorsActivityTable", u"tblUsersActivity",
                                        kOperatorsActivityColumns};
const TableSpec kWaitTable{u"RecoverWaitTable", u"tblWaitList", kWaitColumns};
const TableSpec kUserCridtTable{u"RecoverUserCridtTable", u"tblUserCredit", kUserCridtColumns};

std::span<const TableSpec* const> allTableSpecs()
{
    // Static because the returned span points into this array after the call ends. A new table has
    // to be entered here by hand, at its place in the run.
    static const TableSpec* const all[] = {
        &kGuestUsersTable, &kServicesTable,          &kSaledServicesTable, &kStationsTable,  &kStationActivityTable,
        &kOperatorsTable,  &kOperatorsActivityTable, &kWaitTable,          &kUserCridtTable,
    };
    return all;
}

}  // namespace converter
