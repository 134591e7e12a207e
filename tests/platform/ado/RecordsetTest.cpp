/*
 * Exercises Recordset and its fields against real tables: how statements open, how rows are
 * stepped through, and how values change type on their way into and out of a column. A new row
 * goes through AddNew, then setValue or setValueFrom on its fields, then UpdateBatch, and many
 * tests read the result back through a second recordset on the same connection. Conversion errors
 * come from setting the value, while the database's own rules show only at UpdateBatch. The last
 * tests compare two ways of copying a field, directly and through its Variant, which have to store
 * the same thing or fail with the same number.
 */
#include "platform/ado/Recordset.h"

#include "TestDatabase.h"
#include "TestValues.h"
#include "platform/PlatformError.h"
#include "platform/ado/Connection.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace platform::ado;
using adotest::at;
using adotest::describe;
using adotest::errorNumberOf;
using adotest::TestDatabase;
namespace errnum = platform::errnum;

namespace {

// This one is a small positive number. The others lie above the signed 32-bit range in hex and are
// cast to the negative values that errorNumberOf returns.
constexpr std::int32_t kNoCurrentRecord = 3021;
constexpr std::int32_t kNotUpdatable = static_cast<std::int32_t>(0x800A0CB3);
constexpr std::int32_t kObjectOpen = static_cast<std::int32_t>(0x800A0E79);
constexpr std::int32_t kConnectionUnusable = static_cast<std::int32_t>(0x800A0E7D);

// The defaults matter to the tests: note and flag are filled in when a new row does not set them.
// The column code has a default but refuses NULL, which makes it possible to build a row that
// fails only when it is written.
const char* const kUsersTable =
    "CREATE TABLE tblUsers(UserName TEXT, isAdmin BIT, sRowNum SMALLINT, sPrice INTEGER, rate DOUBLE, "
    "rDate DATETIME, note TEXT DEFAULT 'none', flag YESNO DEFAULT 1, code TEXT NOT NULL DEFAULT 'c')";

// Gives each test a database of its own and an open connection to it. By default the database
// holds just the empty tblUsers, and a derived fixture can pass other statements.
class RecordsetTest : public testing::Test {
protected:
    explicit RecordsetTest(std::initializer_list<const char*> statements = {kUsersTable}) : db(statements)
    {
        cn.Open(db.connectionString());
    }

    // The first row's value of one column, read through a fresh recordset.
    Variant firstValue(const QString& column, const QString& table = QStringLiteral("tblUsers"))
    {
        Recordset rs;
        // Column and table are pasted into the statement as they are, so they must be plain names.
        // If the table is empty, reading the value raises kNoCurrentRecord.
        rs.Open(QStringLiteral("SELECT %1 FROM %2").arg(column, table), cn, adOpenKeyset, adLockReadOnly);
        return rs.fields()(column).Value();
    }

    std::int32_t rowCount(const QString& table = QStringLiteral("tblUsers"))
    {
        Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM ") + table, cn, adOpenKeyset, adLockReadOnly);
        return rs.RecordCount();
    }

    void openForWriting(Recordset& rs, const QString& table = QStringLiteral("tblUsers"))
    {
        // The batch lock type is what lets the recordset take AddNew; the same statement opened
        // with adLockReadOnly refuses it with kNotUpdatable.
        rs.Open(QStringLiteral("SELECT * FROM ") + table, cn, adOpenKeyset, adLockBatchOptimistic, adCmdUnspecified);
    }

    // Declared before cn so that it is built first and destroyed last: the connection goes away
    // before the database it is open on.
    TestDatabase db;
    Connection cn;
};

TEST_F(RecordsetTest, MissingTablesAndColumnsFailWithTheEngineNumbers)
{
    struct Case {
        const char* sql;
        std::int32_t number;
    };
    // tblUsers is empty: a column probe that quoted its name would read a text and succeed.
    const Case cases[] = {
        {"SELECT * FROM tblNoSuch", errnum::NoSuchTable},      {"SELECT UserName FROM tblNoSuch", errnum::NoSuchTable},
        {"DELETE * FROM tblNoSuch", errnum::NoSuchTable},      {"SELECT nosuch FROM tblUsers", errnum::NoSuchColumn},
        {"SELECT AppVer FROM tblUsers", errnum::NoSuchColumn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Recordset rs;
        try {
            rs.Open(QString::fromUtf8(c.sql), cn, adOpenKeyset, adLockReadOnly, adCmdUnspecified);
            ADD_FAILURE() << "opened";
        } catch (const platform::PlatformError& e) {
            EXPECT_EQ(e.number(), c.number);
            // The message has to name what was missing. The first four statements match on NoSuch
            // in any letter case, the last one on AppVer.
            EXPECT_TRUE(e.description().contains(QStringLiteral("NoSuch"), Qt::CaseInsensitive) ||
                        e.description().contains(QStringLiteral("AppVer")))
                << qPrintable(e.description());
        }
        // A failed Open must leave the recordset closed, not holding a half-prepared statement.
        EXPECT_EQ(rs.State(), adStateClosed);
    }

    // A column that exists answers with one field although the table has no rows.
    Recordset rs;
    rs.Open(QStringLiteral("SELECT UserName FROM tblUsers"), cn, adOpenKeyset, adLockReadOnly);
    EXPECT_EQ(rs.fields().Count(), 1);
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.RecordCount(), 0);
    rs.Close();
    rs.Open(QStringLiteral("SELECT * FROM tblUsers"), cn, adOpenKeyset, adLockReadOnly);
    EXPECT_EQ(rs.fields().Count(), 9);
}

TEST_F(RecordsetTest, DeleteRunsAtOpenAndLeavesTheRecordsetClosed)
{
    cn.Execute(QStringLiteral("INSERT INTO tblUsers(UserName) VALUES ('a')"));
    cn.Execute(QStringLiteral("INSERT INTO tblUsers(UserName) VALUES ('b')"));
    Recordset rs;
    // The statement returns no rows, so it runs inside Open and leaves nothing to hold open. That
    // is why Close raises ObjectClosed right afterwards, and why the same object can be opened
    // again without a Close in between.
    rs.Open(QStringLiteral("DELETE * FROM tblUsers"), cn, adOpenKeyset, adLockBatchOptimistic, adCmdUnspecified);
    EXPECT_EQ(rs.State(), adStateClosed);
    EXPECT_EQ(errorNumberOf([&] { rs.Close(); }), errnum::ObjectClosed);
    EXPECT_EQ(rowCount(), 0);
    // The same object then opens the table again, as the copy does.
    openForWriting(rs);
    EXPECT_EQ(rs.State(), adStateOpen);
}

TEST_F(RecordsetTest, StepsThroughRowsInOrder)
{
    for (const char* name : {"a", "b", "c"})
        cn.Execute(QStringLiteral("INSERT INTO tblUsers(UserName) VALUES ('%1')").arg(QLatin1String(name)));
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM tblUsers"), cn, adOpenKeyset, adLockReadOnly);
    EXPECT_EQ(rs.RecordCount(), 3);
    QStringList seen;
    while (!rs.Eof()) {
        seen << rs.fields()(QStringLiteral("username")).Value().toString();  // any letter case
        rs.MoveNext();
    }
    EXPECT_EQ(seen, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // At the end, stepping on and reading a field both raise an error instead of giving an empty
    // value, so a loop has to test Eof() before either.
    EXPECT_EQ(errorNumberOf([&] { rs.MoveNext(); }), kNoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { rs.fields()(QStringLiteral("UserName")).Value(); }), kNoCurrentRecord);
    EXPECT_EQ(rs.RecordCount(), 3);
    rs.Close();

    rs.Open(QStringLiteral("SELECT * FROM tblUsers"), cn, adOpenForwardOnly, adLockReadOnly);
    // A forward-only recordset does not know how many rows it will give, and -1 says so. Code that
    // loops up to RecordCount has to open a keyset cursor instead.
    EXPECT_EQ(rs.RecordCount(), -1);
    EXPECT_EQ(rs.fields()(QStringLiteral("UserName")).Value(), Variant(u"a"));
    EXPECT_EQ(errorNumberOf([&] { rs.Open(QStringLiteral("SELECT * FROM tblUsers"), cn); }), kObjectOpen);
}

TEST_F(RecordsetTest, FieldsAreFoundByNameWithoutRegardToCase)
{
    Recordset rs;
    rs.Open(QStringLiteral("SELECT UserName, sPrice FROM tblUsers"), cn, adOpenKeyset, adLockReadOnly);
    EXPECT_EQ(rs.fields().names(), QStringList({QStringLiteral("UserName"), QStringLiteral("sPrice")}));
    // The lookup ignores letter case, but Name() gives the column's own spelling and not the one
    // asked for.
    EXPECT_EQ(rs.fields().Item(QStringLiteral("SPRICE")).Name(), QStringLiteral("sPrice"));
    try {
        rs.fields()(QStringLiteral("isAdmin"));
        FAIL() << "found a field the statement lacks";
    } catch (const platform::PlatformError& e) {
        EXPECT_EQ(e.number(), errnum::ItemNotFound);
        EXPECT_EQ(e.description(), QStringLiteral("Item cannot be found in the collection corresponding to the "
                                                  "requested name or ordinal."));
    }
}

TEST(RecordsetTypes, TheDeclaredTypePicksTheVariantType)
{
    struct Case {
        const char* declared;
        const char* literal;
        Variant expected;
    };
    // The declared type picks the Variant type as long as the stored value fits it. In a SMALLINT
    // column 40000 is past 32767 and comes back as 32 bits, 5000000000 in a BIGINT column is past
    // the 32-bit range and comes back as a double, and a text in an INTEGER column that is no
    // number stays a text. The flag given to storedBytes is true for a blob and false for a text,
    // so the same bytes C8E1D3 make two different values.
    const Case cases[] = {
        {"BOOL", "1", true},
        {"BIT", "0", false},
        {"YESNO", "-1", true},
        {"LOGICAL", "'True'", true},
        {"DATE", "'2024-01-02'", at(2024, 1, 2)},
        {"DATETIME", "'2024-01-02 03:04:05'", at(2024, 1, 2, 3, 4, 5)},
        {"TIME", "'1899-12-30 13:05:00'", at(1899, 12, 30, 13, 5)},
        {"SMALLINT", "12", std::int16_t(12)},
        {"INT16", "-3", std::int16_t(-3)},
        {"SHORT", "7", std::int16_t(7)},
        {"SMALLINT", "40000", std::int32_t(40000)},  // what the file holds, when beyond the type
        {"INTEGER", "5", std::int32_t(5)},
        {"LONG", "-70000", std::int32_t(-70000)},
        {"BIGINT", "5000000000", 5000000000.0},
        {"REAL", "1.5", 1.5},
        {"DOUBLE", "2", 2.0},
        {"FLOAT", "0.25", 0.25},
        {"CURRENCY", "3.75", 3.75},
        {"NUMERIC", "10", 10.0},
        {"DECIMAL(10,2)", "1.25", 1.25},
        {"TEXT", "'x'", u"x"},
        {"VARCHAR(50)", "12", u"12"},
        {"LONGTEXT", "'memo'", u"memo"},
        {"INTEGER", "'not a number'", u"not a number"},
        {"", "42", std::int32_t(42)},
        {"INTEGER", "NULL", Variant::null()},
        {"TEXT", "NULL", Variant::null()},
        // What no QString gives back as it is: read as the bytes stored.
        {"TEXT", "CAST(x'C8E1D3' AS TEXT)", Variant::storedBytes("\xC8\xE1\xD3", false)},
        {"TEXT", "x'C8E1D3'", Variant::storedBytes("\xC8\xE1\xD3", true)},
        {"TEXT", "x'616263'", Variant::storedBytes("abc", true)},
        {"INTEGER", "x'31'", Variant::storedBytes("1", true)},
        {"BIT", "CAST(x'C8' AS TEXT)", Variant::storedBytes("\xC8", false)},
        {"DATETIME", "CAST(x'C8' AS TEXT)", Variant::storedBytes("\xC8", false)},
        {"TEXT", "CAST(x'EFBBBF61' AS TEXT)",
         QString(QChar(0xFEFF)) + QLatin1Char('a')},  // the byte-order mark is a character of the text
        {"TEXT", "CAST(x'F09F9880' AS TEXT)", u"\U0001F600"},
    };
    TestDatabase db;
    Connection cn;
    cn.Open(db.connectionString());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.declared << " holding " << c.literal);
        // A declared type is fixed when the table is created, so each case gets a table of its
        // own, t1, t2 and so on. The literal goes in by SQL and not through a field, so the file
        // holds what SQLite makes of it: 12 in a VARCHAR(50) column is already a text there.
        const QString table = QStringLiteral("t%1").arg(++n);
        cn.Execute(QStringLiteral("CREATE TABLE %1(v %2)").arg(table, QLatin1String(c.declared)));
        cn.Execute(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, QLatin1String(c.literal)));
        Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM ") + table, cn, adOpenKeyset, adLockReadOnly);
        const Variant v = rs.fields()(QStringLiteral("v")).Value();
        // The type is checked apart from the value, so a failure shows which of the two is off.
        EXPECT_EQ(v.type(), c.expected.type());
        EXPECT_TRUE(v == c.expected) << qPrintable(describe(v));
    }
}

TEST_F(RecordsetTest, NewRowWritesOnlyTheColumnsSet)
{
    Recordset rs;
    openForWriting(rs);
    rs.AddNew();
    rs.fields()(QStringLiteral("UserName")).setValue(u"ali");
    rs.fields()(QStringLiteral("sPrice")).setValue(std::int16_t(250));
    // The pending row can be read back before it is written, and a column not set so far reads as
    // null.
    EXPECT_EQ(rs.fields()(QStringLiteral("UserName")).Value(), Variant(u"ali"));
    EXPECT_TRUE(rs.fields()(QStringLiteral("rate")).Value().isNull());
    rs.UpdateBatch(adAffectCurrent);
    rs.UpdateBatch(adAffectCurrent);  // nothing buffered: nothing written

    rs.AddNew();  // nothing set: the table's defaults alone
    rs.UpdateBatch(adAffectCurrent);
    rs.Close();

    EXPECT_EQ(rowCount(), 2);
    Recordset check;
    check.Open(QStringLiteral("SELECT * FROM tblUsers"), cn, adOpenKeyset, adLockReadOnly);
    // The Fields object is taken once and follows the recordset: after MoveNext the same f reads
    // the second row.
    const Fields f = check.fields();
    EXPECT_EQ(f(QStringLiteral("UserName")).Value(), Variant(u"ali"));
    // The value was set as 16 bits, but the INTEGER column gives it back as 32 bits.
    EXPECT_EQ(f(QStringLiteral("sPrice")).Value(), Variant(std::int32_t(250)));
    // The columns not set took their defaults, and isAdmin, which has none, is null.
    EXPECT_EQ(f(QStringLiteral("note")).Value(), Variant(u"none"));
    EXPECT_EQ(f(QStringLiteral("flag")).Value(), Variant(true));
    EXPECT_TRUE(f(QStringLiteral("isAdmin")).Value().isNull());
    check.MoveNext();
    EXPECT_TRUE(f(QStringLiteral("UserName")).Value().isNull());
    EXPECT_EQ(f(QStringLiteral("code")).Value(), Variant(u"c"));
}

TEST_F(RecordsetTest, TheColumnTypeDecidesWhatIsStored)
{
    struct Case {
        const char* column;
        Variant written;
        Variant stored;       // read back, when number is 0
        std::int32_t number;  // the error of the write
    };
    // The target column decides the conversion. True becomes -1 in a number column, as in Visual
    // Basic, and 40000 and 3000000000 overflow because the limits are 32767 and 2147483647. The
    // result 2 for 2.5 fits both cutting off and rounding a half to the even neighbour, so that
    // case does not tell them apart. The text 2024-02-30 is refused because there is no such day,
    // and an empty Variant is stored as null.
    const Case cases[] = {
        {"isAdmin", true, true, 0},
        {"isAdmin", u"False", false, 0},
        {"isAdmin", u"TRUE", true, 0},
        {"isAdmin", std::int16_t(5), true, 0},
        {"isAdmin", u"0", false, 0},
        {"isAdmin", u"maybe", {}, errnum::TypeMismatch},
        {"isAdmin", at(2024, 1, 2), {}, errnum::TypeMismatch},
        {"sRowNum", u"12", std::int16_t(12), 0},
        {"sRowNum", true, std::int16_t(-1), 0},
        {"sRowNum", 2.5, std::int16_t(2), 0},
        {"sRowNum", std::int32_t(40000), {}, errnum::Overflow},
        {"sRowNum", u"abc", {}, errnum::TypeMismatch},
        {"sPrice", std::int16_t(5), std::int32_t(5), 0},
        {"sPrice", u" 70000 ", std::int32_t(70000), 0},
        {"sPrice", 3000000000.0, {}, errnum::Overflow},
        {"sPrice", u"x", {}, errnum::TypeMismatch},
        {"rate", u"1.5", 1.5, 0},
        {"rate", std::int32_t(3), 3.0, 0},
        {"rate", u"x", {}, errnum::TypeMismatch},
        {"rDate", at(2024, 1, 2, 3, 4, 5), at(2024, 1, 2, 3, 4, 5), 0},
        {"rDate", u"2024-01-02 03:04:05", at(2024, 1, 2, 3, 4, 5), 0},
        {"rDate", u"2024-02-30", {}, errnum::TypeMismatch},
        {"rDate", std::int32_t(5), {}, errnum::TypeMismatch},
        {"note", 1.5, u"1.5", 0},
        {"note", true, u"True", 0},
        {"note", std::int16_t(-4), u"-4", 0},
        {"note", at(2024, 1, 2, 3, 4, 5), u"2024-01-02 03:04:05", 0},
        {"note", Variant::null(), Variant::null(), 0},
        {"note", Variant(), Variant::null(), 0},
    };
    for (const Case& c : cases) {
        const QString column = QLatin1String(c.column);
        SCOPED_TRACE(testing::Message() << c.column << " <- " << qPrintable(describe(c.written)));
        // The read below takes the first row of the table, so the row of the case before has to be
        // gone.
        cn.Execute(QStringLiteral("DELETE FROM tblUsers"));
        Recordset rs;
        openForWriting(rs);
        rs.AddNew();
        // A value that does not fit is refused here and not later by UpdateBatch, which must still
        // go through without it.
        EXPECT_EQ(errorNumberOf([&] { rs.fields()(column).setValue(c.written); }), c.number);
        rs.UpdateBatch(adAffectCurrent);
        if (c.number != 0)
            continue;
        const Variant stored = firstValue(column);
        EXPECT_EQ(stored.type(), c.stored.type());
        EXPECT_TRUE(stored == c.stored) << qPrintable(describe(stored));
    }
}

TEST_F(RecordsetTest, ARefusedValueFailsOnlyThatWrite)
{
    Recordset rs;
    openForWriting(rs);
    rs.AddNew();
    rs.fields()(QStringLiteral("UserName")).setValue(u"reza");
    rs.fields()(QStringLiteral("sRowNum")).setValue(std::int16_t(3));
    // A refused value leaves the buffered row as it was, so sRowNum keeps the 3 set before and the
    // row can still be filled and written.
    EXPECT_EQ(errorNumberOf([&] { rs.fields()(QStringLiteral("sRowNum")).setValue(u"abc"); }), errnum::TypeMismatch);
    EXPECT_EQ(errorNumberOf([&] { rs.fields()(QStringLiteral("isAdmin")).setValue(u"perhaps"); }), errnum::TypeMismatch);
    rs.fields()(QStringLiteral("sPrice")).setValue(std::int32_t(7));
    rs.UpdateBatch(adAffectCurrent);
    rs.Close();

    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(firstValue(QStringLiteral("UserName")), Variant(u"reza"));
    EXPECT_EQ(firstValue(QStringLiteral("sRowNum")), Variant(std::int16_t(3)));  // the earlier value stays
    // The only value offered to isAdmin was refused, so the column was left out of the write.
    EXPECT_TRUE(firstValue(QStringLiteral("isAdmin")).isNull());
    EXPECT_EQ(firstValue(QStringLiteral("sPrice")), Variant(std::int32_t(7)));
}

TEST_F(RecordsetTest, AFailedUpdateDropsTheRow)
{
    Recordset rs;
    openForWriting(rs);
    rs.AddNew();
    rs.fields()(QStringLiteral("UserName")).setValue(u"x");
    // Setting null is accepted even for this column; the rule belongs to the database and is
    // applied only when the row is written.
    rs.fields()(QStringLiteral("code")).setValue(Variant::null());  // NOT NULL
    // The failed write also drops the buffered row, so the next UpdateBatch has nothing to do and
    // reports no error. If the row were kept, every later write would fail on it again.
    EXPECT_EQ(errorNumberOf([&] { rs.UpdateBatch(adAffectCurrent); }), errnum::Fail);
    EXPECT_EQ(errorNumberOf([&] { rs.UpdateBatch(adAffectCurrent); }), 0);  // nothing left to retry
    rs.AddNew();
    rs.fields()(QStringLiteral("UserName")).setValue(u"y");
    rs.UpdateBatch(adAffectCurrent);
    rs.Close();
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(firstValue(QStringLiteral("UserName")), Variant(u"y"));
}

TEST_F(RecordsetTest, OnlyAnUpdatableRecordsetTakesNewRows)
{
    cn.Execute(QStringLiteral("INSERT INTO tblUsers(UserName) VALUES ('a')"));
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM tblUsers"), cn, adOpenKeyset, adLockReadOnly);
    EXPECT_EQ(errorNumberOf([&] { rs.AddNew(); }), kNotUpdatable);
    EXPECT_EQ(errorNumberOf([&] { rs.fields()(QStringLiteral("UserName")).setValue(u"b"); }), kNotUpdatable);
    rs.Close();

    // The lock type asks for updates, but a count is no row of a table, so AddNew is refused here
    // just as it is on a read-only recordset.
    rs.Open(QStringLiteral("SELECT COUNT(*) AS n FROM tblUsers"), cn, adOpenKeyset, adLockBatchOptimistic);
    EXPECT_EQ(rs.fields()(QStringLiteral("n")).Value(), Variant(std::int32_t(1)));
    EXPECT_EQ(errorNumberOf([&] { rs.AddNew(); }), kNotUpdatable);
    rs.Close();

    // An existing row is not edited: only a new row takes values.
    openForWriting(rs);
    EXPECT_EQ(errorNumberOf([&] { rs.fields()(QStringLiteral("UserName")).setValue(u"b"); }), kNotUpdatable);
    rs.Close();
    // A closed recordset raises ObjectClosed, not kNotUpdatable, and opening on a connection that
    // was never opened has a number of its own, so a caller can tell the three refusals apart.
    EXPECT_EQ(errorNumberOf([&] { rs.AddNew(); }), errnum::ObjectClosed);

    Connection closed;
    EXPECT_EQ(errorNumberOf([&] { rs.Open(QStringLiteral("SELECT * FROM tblUsers"), closed); }), kConnectionUnusable);
}

// Has columns named as in tblUsers but mostly declared with other words: YESNO for BIT, LONG for
// INTEGER, FLOAT for DOUBLE, DATE for DATETIME. Each pair reads as the same Variant type, so a
// copied value can be compared by type as well.
constexpr const char* kOldTable =
    "CREATE TABLE tblOld(UserName VARCHAR(50), isAdmin YESNO, sRowNum SMALLINT, sPrice LONG, rate FLOAT, rDate DATE, "
    "note TEXT)";

// Adds a table to copy from with three rows: an ordinary one, one that is null in every column,
// and one with values easily confused with null, namely false, 0 and an empty text.
class CopyTest : public RecordsetTest {
protected:
    CopyTest()
        : RecordsetTest({kUsersTable, kOldTable,
                         "INSERT INTO tblOld VALUES ('a', 1, 3, 70000, 1.5, '2024-01-02 03:04:05', 'n')",
                         "INSERT INTO tblOld VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
                         "INSERT INTO tblOld VALUES ('c', 0, -2, -1, 0, '1999-12-31 23:59:59', '')"})
    {
    }
};

// The copy as the table converters make it: count, then one new row per old row, every value
// assigned as it is.
TEST_F(CopyTest, ACopiedValueKeepsItsTypeAndItsNull)
{
    const QStringList columns = {QStringLiteral("UserName"), QStringLiteral("isAdmin"), QStringLiteral("sRowNum"),
                                 QStringLiteral("sPrice"),   QStringLiteral("rate"),    QStringLiteral("rDate"),
                                 QStringLiteral("note")};
    Recordset oldRs;
    Recordset newRs;
    oldRs.Open(QStringLiteral("SELECT * FROM tblOld"), cn, adOpenKeyset, adLockReadOnly, adCmdUnspecified);
    // The loop is bounded by this count and not by Eof(), so it has to come from a keyset cursor:
    // with -1 the loop would copy nothing.
    const std::int32_t count = oldRs.RecordCount();
    ASSERT_EQ(count, 3);
    // Empties the target table. As the statement returns no rows, newRs is closed again at once
    // and can be opened for writing on the next line.
    newRs.Open(QStringLiteral("DELETE * FROM tblUsers"), cn, adOpenKeyset, adLockBatchOptimistic, adCmdUnspecified);
    openForWriting(newRs);
    std::vector<std::vector<Variant>> copied;
    for (std::int32_t row = 1; row <= count; ++row) {
        newRs.AddNew();
        std::vector<Variant> values;
        for (const QString& c : columns) {
            // The Variant that was read is kept and the same one is handed on, so the checks below
            // compare with what was really copied.
            values.push_back(oldRs.fields()(c).Value());
            newRs.fields()(c).setValue(values.back());
        }
        copied.push_back(values);
        // Each new row is written before the next AddNew, and oldRs moves on only when all its
        // columns have been read.
        newRs.UpdateBatch(adAffectCurrent);
        oldRs.MoveNext();
    }
    oldRs.Close();
    newRs.Close();

    Recordset check;
    check.Open(QStringLiteral("SELECT * FROM tblUsers"), cn, adOpenKeyset, adLockReadOnly);
    ASSERT_EQ(check.RecordCount(), count);
    // Rows are matched by position: the target is read back in the order in which its rows were
    // added.
    for (const std::vector<Variant>& values : copied) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            SCOPED_TRACE(qPrintable(columns[i]));
            const Variant v = check.fields()(columns[i]).Value();
            EXPECT_EQ(v.type(), values[static_cast<std::size_t>(i)].type());
            EXPECT_TRUE(v == values[static_cast<std::size_t>(i)]);
        }
        check.MoveNext();
    }
    EXPECT_TRUE(check.Eof());
    // The loop above only shows that both sides agree. These three look at fixed cells, row first
    // and column second, to show that the reading was right as well: copied[2][5] is rDate of the
    // third row.
    EXPECT_EQ(copied[0][1], Variant(true));
    EXPECT_TRUE(copied[1][0].isNull());
    EXPECT_EQ(copied[2][5], Variant(at(1999, 12, 31, 23, 59, 59)));
}

// The direct copy of a stored value gives exactly what a copy through its Variant gives: the
// same stored value, or the same error, for every kind of column on either side.
TEST(RecordsetCopy, AValueCopiedDirectlyIsStoredAsThroughItsVariant)
{
    // Both tables get one column for each kind, c0 to c6, and the empty string declares a column
    // without a type. The 7 in the loop and in the INSERT below has to match the length of this
    // list.
    const char* const kinds[] = {"BOOLEAN", "DATETIME", "SMALLINT", "INTEGER", "DOUBLE", "TEXT", ""};
    const char* const values[] = {
        "NULL",
        "0",
        "1",
        "-1",
        "5",
        "40000",
        "3000000000",
        "1.5",
        "2.5",
        "1e20",
        "''",
        "'abc'",
        "'12'",
        "' 7 '",
        "'true'",
        "'False'",
        "'2024-01-02 03:04:05'",
        "'2024-1-2'",
        "'2024-02-30 00:00:00'",
        "'2024-01-02 24:00:00'",
        "'12:30'",
        "CAST(x'ff41' AS TEXT)",
        "'نام'",
        "CAST(x'C8E1D3' AS TEXT)",            // Windows-1256 text written by another tool
        "CAST(x'70617373C8' AS TEXT)",        // "pass" and one byte of another code page
        "CAST(x'EDA080' AS TEXT)",            // an encoded surrogate: no UTF-8
        "CAST(x'610062' AS TEXT)",            // an embedded NUL
        "CAST(x'F09F9880F09D849E' AS TEXT)",  // 4-byte characters
        "CAST(x'EFBBBF616263' AS TEXT)",      // a leading byte-order mark
        "x'C8E1D3'",
        "x'616263'",
        "x'31'",
        "x''",
    };
    QStringList columns;
    QStringList declared;
    for (int i = 0; i < 7; ++i) {
        columns << QStringLiteral("c%1").arg(i);
        declared << QStringLiteral("c%1 %2").arg(i).arg(QLatin1String(kinds[i]));
    }
    TestDatabase db;
    Connection cn;
    cn.Open(db.connectionString());
    cn.Execute(QStringLiteral("CREATE TABLE src(%1)").arg(declared.join(u',')));
    // The id numbers the rows from 1 in the order they are written, which is how the query at the
    // end finds the pairs.
    cn.Execute(QStringLiteral("CREATE TABLE dst(id INTEGER PRIMARY KEY, %1)").arg(declared.join(u',')));
    // Each literal goes into all seven columns of one row, so every kind of column stores it in
    // its own way: '12' becomes a number in the INTEGER column and stays a text in the TEXT
    // column.
    for (const char* v : values)
        cn.Execute(QStringLiteral("INSERT INTO src VALUES (%1)").arg(QStringList(7, QLatin1String(v)).join(u',')));

    // One transaction: a commit for every written row would only slow the test down.
    cn.BeginTrans();
    Recordset from;
    from.Open(QStringLiteral("SELECT * FROM src"), cn, adOpenKeyset, adLockReadOnly);
    Recordset to;
    to.Open(QStringLiteral("SELECT * FROM dst"), cn, adOpenKeyset, adLockBatchOptimistic);
    // This loop moves in step with from, whose current row is the one made from v. Seven sources
    // and seven targets make 49 pairs for each literal, and so 98 rows in dst.
    for (const char* v : values) {
        for (const QString& source : columns) {
            for (const QString& target : columns) {
                SCOPED_TRACE(testing::Message() << v << " " << qPrintable(source) << " -> " << qPrintable(target));
                to.AddNew();
                const std::int32_t throughVariant =
                    errorNumberOf([&] { to.fields()(target).setValue(from.fields()(source).Value()); });
                // The row is written even when the value was refused, then with nothing set. Every
                // attempt so adds exactly one row, and the copy through the Variant gets the odd
                // id and the direct copy the even one after it. Skipping a refused row would shift
                // all later pairs.
                to.UpdateBatch(adAffectCurrent);
                to.AddNew();
                const std::int32_t direct =
                    errorNumberOf([&] { to.fields()(target).setValueFrom(from.fields()(source)); });
                to.UpdateBatch(adAffectCurrent);
                EXPECT_EQ(direct, throughVariant);
            }
        }
        from.MoveNext();
    }
    to.Close();
    from.Close();
    cn.CommitTrans();
    // Rows 2k-1 and 2k hold the two copies of one value: the same stored value and storage class.
    QStringList same;
    QStringList viaVariant;
    QStringList direct;
    for (const QString& c : columns) {
        // quote() gives a value as an SQL literal, so the integer 1 and the real 1.0, which a
        // plain = takes as equal, count as different here. A null becomes the word NULL, so two
        // nulls match.
        same << QStringLiteral("quote(a.%1) IS quote(b.%1)").arg(c);
        // Used only for the failure message: the storage class and the bytes, such as text:616263
        // for abc.
        viaVariant << QStringLiteral("typeof(a.%1) || ':' || hex(a.%1)").arg(c);
        direct << QStringLiteral("typeof(b.%1) || ':' || hex(b.%1)").arg(c);
    }
    Recordset differing;
    // Joins each odd row to the one after it and keeps just the pairs that differ in some column.
    // arg() leaves the "% 2" alone, because a place marker has its digit right after the percent
    // sign.
    differing.Open(QStringLiteral("SELECT %1 AS viaVariant, %2 AS direct FROM dst a JOIN dst b ON b.id = a.id + 1 "
                                  "WHERE a.id % 2 = 1 AND NOT (%3)")
                       .arg(viaVariant.join(QLatin1String(" || ' ' || ")), direct.join(QLatin1String(" || ' ' || ")),
                            same.join(QLatin1String(" AND "))),
                   cn, adOpenKeyset, adLockReadOnly);
    // No row at all is the passing result; each row found is reported as a failure of its own.
    for (; !differing.Eof(); differing.MoveNext())
        ADD_FAILURE() << "through the Variant "
                      << qPrintable(differing.fields()(QStringLiteral("viaVariant")).Value().toString())
                      << ", directly " << qPrintable(differing.fields()(QStringLiteral("direct")).Value().toString());
}

// A text goes into a text column as the bytes it is, whatever they are, by either way of
// writing it; a column of another kind, which cannot take those bytes as they are, refuses the
// value and the row is written without it. Nothing is ever stored as a replacement character.
TEST(RecordsetCopy, ATextIsStoredAsTheBytesItIsOrRefused)
{
    // hex and storage are what hex() and typeof() must give for the copy, which are the bytes and
    // the storage class that the literal itself has.
    struct Value {
        const char* what;
        const char* literal;
        const char* hex;
        const char* storage;
    };
    const Value values[] = {
        {"Windows-1256 text", "CAST(x'C8E1D3' AS TEXT)", "C8E1D3", "text"},
        {"a password ending in a byte of another code page", "CAST(x'70617373C8' AS TEXT)", "70617373C8", "text"},
        {"a blob", "x'C8E1D3'", "C8E1D3", "blob"},
        {"a blob of UTF-8 text", "x'616263'", "616263", "blob"},
        {"an empty blob", "x''", "", "blob"},
        {"an embedded NUL", "CAST(x'610062' AS TEXT)", "610062", "text"},
        {"4-byte characters", "CAST(x'F09F9880F09D849E' AS TEXT)", "F09F9880F09D849E", "text"},
        {"a leading byte-order mark", "CAST(x'EFBBBF616263' AS TEXT)", "EFBBBF616263", "text"},
    };
    // None of these columns alters the values on their way into src: a text column of SQLite turns
    // numbers into text but leaves texts and blobs as they are.
    const char* const sources[] = {"TEXT", "VARCHAR(50)", ""};
    struct Target {
        const char* declared;
        bool takesIt;
    };
    // Text columns, and the one without a type, take all the values. The number, Boolean and date
    // columns refuse every one of them, even the blob whose bytes would read as abc.
    const Target targets[] = {{"TEXT", true},      {"MEMO", true},    {"", true},         {"INTEGER", false},
                              {"SMALLINT", false}, {"DOUBLE", false}, {"BOOLEAN", false}, {"DATETIME", false}};
    QStringList sourceColumns;
    QStringList targetColumns;
    // Columns are named by their position in the lists, s0 to s2 and t0 to t7, so the loops below
    // can build a name from an index.
    for (std::size_t i = 0; i < std::size(sources); ++i)
        sourceColumns << QStringLiteral("s%1 %2").arg(i).arg(QLatin1String(sources[i]));
    for (std::size_t i = 0; i < std::size(targets); ++i)
        targetColumns << QStringLiteral("t%1 %2").arg(i).arg(QLatin1String(targets[i].declared));
    TestDatabase db;
    Connection cn;
    cn.Open(db.connectionString());
    cn.Execute(QStringLiteral("CREATE TABLE src(%1)").arg(sourceColumns.join(u',')));
    cn.Execute(QStringLiteral("CREATE TABLE dst(id INTEGER PRIMARY KEY, %1)").arg(targetColumns.join(u',')));
    for (const Value& v : values)
        cn.Execute(
            QStringLiteral("INSERT INTO src VALUES (%1)")
                .arg(QStringList(static_cast<qsizetype>(std::size(sources)), QLatin1String(v.literal)).join(u',')));

    // One transaction: a commit for every written row would only slow the test down.
    cn.BeginTrans();
    Recordset from;
    from.Open(QStringLiteral("SELECT * FROM src"), cn, adOpenKeyset, adLockReadOnly);
    Recordset to;
    to.Open(QStringLiteral("SELECT * FROM dst"), cn, adOpenKeyset, adLockBatchOptimistic);
    // Each value is copied from 3 sources to 8 targets in 2 ways, 48 rows of dst, before from
    // moves on to the next one.
    for (const Value& v : values) {
        for (std::size_t s = 0; s < std::size(sources); ++s) {
            for (std::size_t t = 0; t < std::size(targets); ++t) {
                for (const bool direct : {true, false}) {
                    SCOPED_TRACE(testing::Message() << v.what << ", " << sources[s] << " -> " << targets[t].declared
                                                    << (direct ? ", copied directly" : ", through its Variant"));
                    const Field source = from.fields()(QStringLiteral("s%1").arg(s));
                    const QString target = QStringLiteral("t%1").arg(t);
                    to.AddNew();
                    const std::int32_t error = errorNumberOf([&] {
                        if (direct)
                            to.fields()(target).setValueFrom(source);
                        else
                            to.fields()(target).setValue(source.Value());
                    });
                    // Called without errorNumberOf on purpose: after a refused value the row still
                    // has to be written, and an error here fails the test.
                    to.UpdateBatch(adAffectCurrent);
                    Recordset stored;
                    // Reads the row just written, the one with the highest id, over the same
                    // connection and so inside the transaction that is still open. Asking SQLite
                    // for hex() and typeof() shows the stored bytes without passing them through a
                    // QString, which could not hold all of them unchanged.
                    stored.Open(QStringLiteral("SELECT hex(%1) AS h, typeof(%1) AS k FROM dst ORDER BY id DESC LIMIT 1")
                                    .arg(target),
                                cn, adOpenKeyset, adLockReadOnly);
                    const QString hex = stored.fields()(QStringLiteral("h")).Value().toString();
                    const QString storage = stored.fields()(QStringLiteral("k")).Value().toString();
                    if (targets[t].takesIt) {
                        EXPECT_EQ(error, 0);
                        EXPECT_EQ(hex.toStdString(), v.hex);
                        EXPECT_EQ(storage.toStdString(), v.storage);
                    } else {
                        EXPECT_EQ(error, errnum::TypeMismatch);
                        // The row is there but its column is null, so neither a converted number
                        // nor a damaged text was stored in place of the refused value.
                        EXPECT_EQ(storage.toStdString(), "null");
                    }
                }
            }
        }
        from.MoveNext();
    }
    cn.CommitTrans();
}

}  // namespace
