/*
 * Runs the sample database maker as a separate process and reads back what it wrote through the
 * ADO layer. A test passes a command line to run(), checks the exit code, then loads whole tables
 * with read() and compares their columns with what listed() derives from the converter's table
 * specs. For old databases, documentedOldGaps() names the columns to leave out of that
 * expectation. The files of a test lie in the fixture's temporary folder, so a database has to be
 * made by run() before read() can open it.
 */
#include "converter/core/RovuDatabase.h"
#include "converter/tables/ConverterTable.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for column lists.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using namespace platform::ado;

// What the previous release lacked, as the tool documents it.
QSet<QString> documentedOldGaps(const QString& table)
{
    if (table == u"tblServiceS")
        return {"rDate"};
    if (table == u"tblServicesSel")
        return {"PayGC", "sCount", "nDateTime"};
    if (table == u"tblStations")
        return {"usbEnabled", "usbReadOnly"};
    if (table == u"tblStationsActivity")
        return {"NoCalcInReports", "nDateTime"};
    if (table == u"tblUsersActivity")
        return {"nDateTime"};
    if (table == u"tblUserCredit")
        return {"CreditChangeType", "CreditChangeTypeText", "UserType", "UserTypeText"};
    // A table named nowhere here ends with an empty set: its old form is expected to have every
    // listed column.
    QSet<QString> gaps;
    if (table == u"tblUsers") {
        // Taken from the spec, so an Allow column added there is at once expected to be missing
        // from old databases.
        for (const converter::ColumnSpec& c : converter::kOperatorsTable.columns) {
            if (c.name.startsWith(u"Allow"))
                gaps.insert(c.name.toString());
        }
    } else if (table == u"tblGuestUsers") {
        // With the two loops below this makes 60 names: 5 here, gMonthDay1 to gMonthDay31, and
        // gTime0 to gTime23. gUserCode and gNationalCode are not among them, since an old database
        // has them unless told otherwise.
        gaps = {"gLastActivityMiladi", "gSpecialDates", "gAllStationAllowed", "gAllowedStation", "nDateTime"};
        for (int d = 1; d <= 31; ++d)
            gaps.insert(QStringLiteral("gMonthDay%1").arg(d));
        for (int h = 0; h <= 23; ++h)
            gaps.insert(QStringLiteral("gTime%1").arg(h));
    }
    return gaps;
}

class MakeSampleDbTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Gives the tool's exit code, or -1 after a crash, which matches none of the codes 0, 1 and 2
    // that the tests expect. Each run also checks both output streams for the database password.
    static int run(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(MAKE_SAMPLE_DB), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
        EXPECT_FALSE(out.contains(converter::RovuDbPassword().toUtf8())) << "the password was printed";
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Values in a row stand in the order of columns, so an index found in columns also fits each
    // row.
    struct TableContent {
        QStringList columns;
        QList<QList<Variant>> rows;
    };

    static TableContent read(const QString& file, const QString& table)
    {
        Connection db;
        db.Open(converter::RovuConnectionText(file));
        Recordset rs;
        // SELECT * keeps the table's own column order, so comparing the names with listed() checks
        // their order too.
        rs.Open(QStringLiteral("SELECT * FROM ") + table, db, adOpenKeyset, adLockReadOnly, adCmdUnspecified);
        // The names are taken before the first row is read, so a table without rows still reports
        // its columns.
        TableContent content{rs.fields().names(), {}};
        while (!rs.Eof()) {
            QList<Variant> row;
            for (const QString& name : content.columns)
                row.append(rs.fields()(name).Value());
            content.rows.append(row);
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
        return content;
    }

    // Expected column names in file order: ID first, then the spec's columns in their order, less
    // those in without.
    static QStringList listed(const converter::TableSpec& spec, const QSet<QString>& without = {})
    {
        QStringList names{QStringLiteral("ID")};
        for (const converter::ColumnSpec& c : spec.columns) {
            if (!without.contains(c.name.toString()))
                names.append(c.name.toString());
        }
        return names;
    }

    // Each test gets a new fixture and so a new folder, which is why two tests can both use
    // VtxDB.vdb.
    QTemporaryDir dir;
};

TEST_F(MakeSampleDbTest, CurrentHasEveryListedColumnAndRecognisableRows)
{
    const QString file = path("VtxDB.vdb");
    ASSERT_EQ(run({"current", file, "--rows", "2"}), 0);

    for (const converter::TableSpec* spec : converter::allTableSpecs()) {
        const TableContent t = read(file, spec->table.toString());
        EXPECT_EQ(t.columns, listed(*spec)) << spec->table.toString().toStdString();
        // Stops the test on a wrong count, because rows[0] is read just below.
        ASSERT_EQ(t.rows.size(), 2) << spec->table.toString().toStdString();
        bool marked = false;
        for (const Variant& v : t.rows[0])
            marked = marked || (v.type() == Variant::Type::String && v.toString().startsWith(u"current "));
        EXPECT_TRUE(marked) << spec->table.toString().toStdString();
    }
    const TableContent info = read(file, "tblAppInfo");
    // Unlike the converter's tables, this one is expected without an ID column.
    EXPECT_EQ(info.columns, QStringList{"AppVer"});
    ASSERT_EQ(info.rows.size(), 1);
    // The version written when no --version is given; an old database gets 2.9.5 instead.
    EXPECT_EQ(info.rows[0][0].toString(), u"2.9.7");

    // Keyed: another password does not open it.
    Connection wrong;
    EXPECT_THROW(wrong.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                            quoteConnectionValue(file) + QStringLiteral(";Jet OLEDB:DataBase Password=wrong")),
                 std::exception);
}

TEST_F(MakeSampleDbTest, OldLacksTheDocumentedColumnsAndHoldsAnUnlistedOne)
{
    const QString file = path("old.vtxdbb");
    ASSERT_EQ(run({"old", file, "--rows", "4", "--guests", "7", "--big-table", "tblWaitList", "--big-rows", "300"}), 0);

    bool sawNull = false;
    for (const converter::TableSpec* spec : converter::allTableSpecs()) {
        const QString table = spec->table.toString();
        const TableContent t = read(file, table);
        // OldNote, the column that no spec lists, is expected last, after the listed ones that
        // remain.
        EXPECT_EQ(t.columns, listed(*spec, documentedOldGaps(table)) << "OldNote") << table.toStdString();
        // --guests and --big-rows each override --rows for one table: 7 guests, 300 in
        // tblWaitList, 4 elsewhere.
        const int expectedRows = table == u"tblGuestUsers" ? 7 : table == u"tblWaitList" ? 300 : 4;
        EXPECT_EQ(t.rows.size(), expectedRows) << table.toStdString();
        for (const QList<Variant>& row : t.rows) {
            for (const Variant& v : row)
                sawNull = sawNull || v.isNull();
        }
    }
    EXPECT_TRUE(sawNull) << "an old database should hold a few Nulls";

    const TableContent guests = read(file, "tblGuestUsers");
    EXPECT_TRUE(guests.columns.contains("gUserCode"));
    EXPECT_TRUE(guests.columns.contains("gNationalCode"));

    const TableContent users = read(file, "tblUsers");
    const qsizetype isAdmin = users.columns.indexOf("isAdmin");
    // indexOf gives -1 for a missing column, which must not be used as an index below.
    ASSERT_GE(isAdmin, 0);
    EXPECT_TRUE(users.rows[0][isAdmin].toBool());
    EXPECT_FALSE(users.rows[1][isAdmin].toBool());

    const TableContent info = read(file, "tblAppInfo");
    ASSERT_EQ(info.rows.size(), 1);
    EXPECT_EQ(info.rows[0][0].toString(), u"2.9.5");
}

TEST_F(MakeSampleDbTest, ColumnOptionsOfOldDatabases)
{
    // full means that none of the documented gaps remain; userCodes tells whether gUserCode and
    // gNationalCode are expected.
    struct Case {
        QStringList options;
        bool full;
        bool userCodes;
    };
    const Case cases[] = {
        {{"--full-columns"}, true, true},
        {{"--no-user-codes"}, false, false},
        {{"--full-columns", "--no-user-codes"}, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each case, since the tool refuses a file that already exists.
        const QString file = path(QStringLiteral("old%1.vdb").arg(++n));
        ASSERT_EQ(run(QStringList{"old", file, "--version", "3.0.0"} + c.options), 0);
        const QSet<QString> codes{"gUserCode", "gNationalCode"};
        for (const converter::TableSpec* spec : converter::allTableSpecs()) {
            const QString table = spec->table.toString();
            QSet<QString> gaps = c.full ? QSet<QString>{} : documentedOldGaps(table);
            // Added whatever full says: with both options, tblGuestUsers lacks just these two
            // columns.
            if (!c.userCodes && table == u"tblGuestUsers")
                gaps.unite(codes);
            EXPECT_EQ(read(file, table).columns, listed(*spec, gaps) << "OldNote")
                << table.toStdString() << " with " << c.options.join(' ').toStdString();
        }
        // value(0) gives a default value for an empty list, where [0] would read out of range.
        EXPECT_EQ(read(file, "tblAppInfo").rows.value(0).value(0).toString(), u"3.0.0");
    }
}

TEST_F(MakeSampleDbTest, SameOptionsGiveTheSameRows)
{
    const QStringList options{"--big-table", "tblStationsActivity", "--big-rows", "50"};
    ASSERT_EQ(run(QStringList{"old", path("a.vdb")} + options), 0);
    ASSERT_EQ(run(QStringList{"old", path("b.vdb")} + options), 0);
    // Covers the enlarged table and one left at its default size.
    for (const char* table : {"tblStationsActivity", "tblGuestUsers"}) {
        const TableContent a = read(path("a.vdb"), table);
        const TableContent b = read(path("b.vdb"), table);
        EXPECT_EQ(a.columns, b.columns);
        EXPECT_TRUE(a.rows == b.rows) << table;
    }
}

TEST_F(MakeSampleDbTest, KeepsAnExistingFileUnlessForced)
{
    const QString file = path("VtxDB.vdb");
    ASSERT_EQ(run({"current", file, "--version", "1.0.0"}), 0);
    // Exit code 1 is for a file already there, and the old content must survive: the version still
    // reads 1.0.0.
    EXPECT_EQ(run({"current", file, "--version", "2.0.0"}), 1);
    EXPECT_EQ(read(file, "tblAppInfo").rows.value(0).value(0).toString(), u"1.0.0");
    EXPECT_EQ(run({"current", file, "--version", "2.0.0", "--force"}), 0);
    EXPECT_EQ(read(file, "tblAppInfo").rows.value(0).value(0).toString(), u"2.0.0");
    EXPECT_FALSE(QFile::exists(file + ".partial"));
}

TEST_F(MakeSampleDbTest, RefusesBadCommandLines)
{
    const QString file = path("never.vdb");
    // In turn: an unknown kind, no file, two options that only old takes, a negative and a
    // non-numeric count, --big-rows without its table, a table name carrying SQL, and an empty
    // version.
    const QStringList cases[] = {
        {"sideways", file},
        {"current"},
        {"current", file, "--guests", "3"},
        {"current", file, "--full-columns"},
        {"old", file, "--rows", "-1"},
        {"old", file, "--rows", "many"},
        {"old", file, "--big-rows", "10"},
        {"old", file, "--big-table", "tblAppInfo; DROP TABLE x", "--big-rows", "10"},
        {"old", file, "--version", ""},
    };
    for (const QStringList& args : cases) {
        // Code 2 marks a refused command line, apart from the 1 for an existing file.
        EXPECT_EQ(run(args), 2) << args.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(file)) << args.join(' ').toStdString();
    }
}

}  // namespace
