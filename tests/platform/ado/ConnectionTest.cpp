/*
 * Exercises opening, closing, creating, executing and transactions on a Connection against
 * database files with a password, mostly through the error number that a refused call raises.
 * TestDatabase supplies a file and its connection text, and errorNumberOf turns a thrown error
 * into its number, with 0 for a call that went through. Many tests also check what a refusal
 * leaves behind: the connection still closed, the file unchanged, the rows as they were. A
 * transaction runs from BeginTrans to CommitTrans or RollbackTrans, and one that the database
 * ended by itself still needs RollbackTrans to clear TransactionLost.
 */
#include "platform/ado/Connection.h"

#include "TestDatabase.h"
#include "platform/PlatformError.h"
#include "platform/ado/ConnectionPool.h"
#include "platform/ado/Recordset.h"

#include "support/SmallTmpfs.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <gtest/gtest.h>

using namespace platform::ado;
using adotest::connectionText;
using adotest::errorNumberOf;
using adotest::TestDatabase;
namespace errnum = platform::errnum;

namespace {

// Written in hex, these are above the range of a signed 32-bit number, so the cast turns them into
// the negative values that number() reports.
constexpr std::int32_t kProviderNotFound = static_cast<std::int32_t>(0x800A0E7A);
constexpr std::int32_t kObjectOpen = static_cast<std::int32_t>(0x800A0E79);

std::int32_t countRows(Connection& cn, const QString& table)
{
    Recordset rs;
    // A keyset cursor is asked for because RecordCount needs one: a forward-only recordset reports
    // -1 instead of a count.
    rs.Open(QStringLiteral("SELECT * FROM ") + table, cn, adOpenKeyset, adLockReadOnly);
    return rs.RecordCount();
}

// ASSERT_TRUE returns from this function alone, so the helper has to return void, and the calling
// test goes on after a failed open. The bytes are flushed when f goes out of scope and closes.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(Connection, OpensWithTheRightPasswordAndCloses)
{
    TestDatabase db({"CREATE TABLE t(a INTEGER)"});
    Connection cn;
    EXPECT_EQ(cn.State(), adStateClosed);
    cn.Open(db.connectionString(), QString(), QString(), adConnectUnspecified);
    EXPECT_EQ(cn.State(), adStateOpen);
    EXPECT_EQ(cn.ConnectionString, db.connectionString());
    // A second Open is refused and leaves the connection open, so the Close below still succeeds.
    EXPECT_EQ(errorNumberOf([&] { cn.Open(db.connectionString()); }), kObjectOpen);
    cn.Close();
    EXPECT_EQ(cn.State(), adStateClosed);
    EXPECT_EQ(errorNumberOf([&] { cn.Close(); }), errnum::ObjectClosed);
    EXPECT_EQ(errorNumberOf([&] { cn.Execute(QStringLiteral("DELETE FROM t")); }), errnum::ObjectClosed);

    // Without an argument the property is used; the provider name has no letter case.
    cn.ConnectionString =
        QString(db.connectionString())
            .replace(QStringLiteral("Microsoft.Jet.OLEDB.4.0"), QStringLiteral("microsoft.jet.oledb.4.0"));
    cn.Open();
    EXPECT_EQ(cn.State(), adStateOpen);
}

TEST(Connection, RefusesWhatItCannotOpen)
{
    TestDatabase db({"CREATE TABLE t(a INTEGER)"});
    const QString textFile = db.folder() + QStringLiteral("/notes.vdb");
    writeFile(textFile,
              QByteArray("This is not a database, only some text that is long enough to fill a page.\n").repeated(40));
    const QString emptyFile = db.folder() + QStringLiteral("/empty.vdb");
    writeFile(emptyFile, QByteArray());
    const QString missing = db.folder() + QStringLiteral("/missing.vdb");

    struct Case {
        const char* what;
        QString connection;
        std::int32_t number;
    };
    // A file that is no database, even an empty one, gives the same number as a wrong password,
    // while a path with no file to open gives Fail. The provider is judged by the text: with ACE
    // in place of Jet, or with none named, the open fails although the path is good.
    const Case cases[] = {
        {"wrong password", connectionText(db.path(), QStringLiteral("NotThePassword1")), errnum::BadPassword},
        {"no password", connectionText(db.path(), QString()), errnum::BadPassword},
        {"text file", connectionText(textFile), errnum::BadPassword},
        {"empty file", connectionText(emptyFile), errnum::BadPassword},
        {"missing file", connectionText(missing), errnum::Fail},
        {"folder", connectionText(db.folder()), errnum::Fail},
        {"other provider",
         QString(db.connectionString()).replace(QStringLiteral("Jet.OLEDB.4.0"), QStringLiteral("ACE.OLEDB.12.0")),
         kProviderNotFound},
        {"no provider", QStringLiteral("Data Source=") + db.path(), kProviderNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connection cn;
        try {
            cn.Open(c.connection);
            ADD_FAILURE() << "opened";
        } catch (const platform::PlatformError& e) {
            EXPECT_EQ(e.number(), c.number) << qPrintable(e.description());
            EXPECT_FALSE(e.description().contains(adotest::kPassword));
            EXPECT_FALSE(e.description().contains(QStringLiteral("NotThePassword1")));
        }
        // A failed Open must not leave the object half open.
        EXPECT_EQ(cn.State(), adStateClosed);
    }
    EXPECT_FALSE(QFile::exists(missing));  // never created by an open

    // These two blocks look only at the wording. They need no ADD_FAILURE, since the table above
    // already fails if either text opens.
    try {
        Connection cn;
        cn.Open(connectionText(missing));
    } catch (const platform::PlatformError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Could not find file '%1'.").arg(missing));
        EXPECT_EQ(e.source(), QStringLiteral("Microsoft JET Database Engine"));
    }
    try {
        Connection cn;
        cn.Open(connectionText(db.path(), QStringLiteral("NotThePassword1")));
    } catch (const platform::PlatformError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Not a valid password."));
    }
}

TEST(Connection, CreateDatabaseNeverKeysAnExistingFile)
{
    TestDatabase db({"CREATE TABLE t(a INTEGER)", "INSERT INTO t VALUES (1)"});
    QFile f(db.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    // The password differs from the file's own on purpose: if the existing file were keyed anew,
    // its bytes would change and the comparison below would show it.
    EXPECT_EQ(errorNumberOf([&] { CreateDatabase(connectionText(db.path(), QStringLiteral("other"))); }), errnum::Fail);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    // A new file is keyed at once: an empty database would open with any key.
    const QString fresh = db.folder() + QStringLiteral("/fresh.vdb");
    CreateDatabase(connectionText(fresh));
    Connection cn;
    EXPECT_EQ(errorNumberOf([&] { cn.Open(connectionText(fresh, QStringLiteral("other"))); }), errnum::BadPassword);
    cn.Open(connectionText(fresh));
    EXPECT_EQ(cn.State(), adStateOpen);
}

TEST(Connection, HostilePathAndPasswordStayOneValueEach)
{
    // The name starts with a blank and holds a quote, a semicolon and what looks like a password
    // attribute, so a path left unquoted would be cut short and would add the password x.
    const QString fileName = QStringLiteral(" it's; Jet OLEDB:DataBase Password=x.vdb");
    // A value that begins with "=" would otherwise read as a doubled "=" of the key.
    for (const QString& password : {QStringLiteral("p;w'd\"=x"), QStringLiteral("==abc"), QStringLiteral("=")}) {
        SCOPED_TRACE(password.toStdString());
        TestDatabase db({"CREATE TABLE t(a INTEGER)"}, password, fileName);
        Connection cn;
        cn.Open(db.connectionString());
        EXPECT_EQ(cn.State(), adStateOpen);
        cn.Close();
        // The password x is what the file name would bring in, and password.mid(1) is what would
        // be left if a leading = were swallowed, for instance =abc from ==abc. Neither may open
        // the file.
        EXPECT_EQ(errorNumberOf([&] { cn.Open(connectionText(db.path(), QStringLiteral("x"))); }), errnum::BadPassword);
        EXPECT_EQ(errorNumberOf([&] { cn.Open(connectionText(db.path(), password.mid(1))); }), errnum::BadPassword);
    }
}

TEST(Connection, AfterTheDatabaseEndsATransactionNothingIsWrittenOrCommitted)
{
    TestDatabase db({"CREATE TABLE t(a TEXT)", "INSERT INTO t VALUES ('old')"});
    Connection cn;
    cn.Open(db.connectionString());
    Recordset pages;
    pages.Open(QStringLiteral("PRAGMA page_count"), cn);
    const std::int32_t count = pages.fields()(QStringLiteral("page_count")).Value().toInt32();
    pages.Close();
    // Capping the file at its present number of pages makes a write that needs one more page fail
    // as if the disk were full, an error on which SQLite may roll the whole transaction back.
    cn.Execute(QStringLiteral("PRAGMA max_page_count = %1").arg(count));

    cn.BeginTrans();
    cn.Execute(QStringLiteral("DELETE * FROM t"));
    EXPECT_FALSE(cn.TransactionLost());
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM t"), cn, adOpenKeyset, adLockBatchOptimistic);
    rs.AddNew();
    rs.fields()(QStringLiteral("a")).setValue(QString(5000, u'x'));  // needs pages the file may not have
    EXPECT_NE(errorNumberOf([&] { rs.UpdateBatch(adAffectCurrent); }), 0);
    EXPECT_TRUE(cn.TransactionLost());
    rs.AddNew();
    rs.fields()(QStringLiteral("a")).setValue(u"small");
    // Even a small row is refused now. With the transaction gone, SQLite would commit each further
    // write on its own and leave only the later part of the caller's work in the file.
    EXPECT_EQ(errorNumberOf([&] { rs.UpdateBatch(adAffectCurrent); }), errnum::Fail);
    EXPECT_EQ(errorNumberOf([&] { cn.Execute(QStringLiteral("INSERT INTO t VALUES ('x')")); }), errnum::Fail);
    EXPECT_EQ(errorNumberOf([&] { cn.CommitTrans(); }), errnum::Fail);
    rs.Close();
    // RollbackTrans succeeds although the database has already rolled back, and it clears the lost
    // mark so that the connection can be used again. The DELETE went with the transaction, so the
    // old row is back below.
    EXPECT_EQ(errorNumberOf([&] { cn.RollbackTrans(); }), 0);
    EXPECT_FALSE(cn.TransactionLost());
    Recordset check;
    check.Open(QStringLiteral("SELECT * FROM t"), cn, adOpenKeyset, adLockReadOnly);
    ASSERT_EQ(check.RecordCount(), 1);
    EXPECT_EQ(check.fields()(QStringLiteral("a")).Value(), Variant(u"old"));
}

// A disk that fills during a transaction: the database ends the transaction itself, and its
// rollback gives the room back at once, not at some later read.
TEST(Connection, ATransactionAFullDiskEndedGivesItsRoomBackWhenRolledBack)
{
    testsupport::SmallTmpfs disk(2 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no disk of the test's own: " << disk.failure().toStdString();
    const QString path = disk.path() + QStringLiteral("/full.vdb");
    {
        CreateDatabase(connectionText(path, QStringLiteral("pw")));
        Connection cn;
        cn.Open(connectionText(path, QStringLiteral("pw")));
        cn.Execute(QStringLiteral("CREATE TABLE t(a TEXT)"));
        cn.Execute(QStringLiteral("INSERT INTO t VALUES ('old')"));
        // Taken after the setup and before the transaction, so that the checks after the rollback
        // can ask for exactly the same figures.
        const qint64 size = QFileInfo(path).size();
        const qint64 room = QStorageInfo(disk.path()).bytesAvailable();

        cn.BeginTrans();
        cn.Execute(QStringLiteral("DELETE * FROM t"));
        // More than the disk holds, a row at a time.
        int refused = 0;
        // Each row is 8000 hex digits made from 4000 random bytes, so 2000 rows would need about
        // 16 MB on a disk of 2 MiB. The loop stops once the transaction is lost, and the limit
        // ends it if that never happens.
        for (int i = 0; i < 2000 && !cn.TransactionLost(); ++i)
            refused +=
                errorNumberOf([&] { cn.Execute(QStringLiteral("INSERT INTO t VALUES (hex(randomblob(4000)))")); }) != 0;
        ASSERT_TRUE(cn.TransactionLost()) << refused << " refused, " << QFileInfo(path).size() << " bytes";
        EXPECT_GE(refused, 1);
        EXPECT_EQ(errorNumberOf([&] { cn.RollbackTrans(); }), 0);

        // A journal left behind would still take up room on the disk.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
        EXPECT_EQ(QFileInfo(path).size(), size);
        EXPECT_EQ(QStorageInfo(disk.path()).bytesAvailable(), room);
        EXPECT_EQ(countRows(cn, QStringLiteral("t")), 1);
    }
    // No idle handle may stay open on this file, since the disk object is destroyed when the
    // function returns.
    closeIdleConnections();
}

TEST(Connection, ALockedFileFailsInsteadOfHanging)
{
    TestDatabase db({"CREATE TABLE t(a INTEGER)"});
    Connection holder;
    holder.Open(db.connectionString());
    // An exclusive lock in SQLite's rollback journal mode shuts out readers as well, so the Open
    // below runs into it as soon as it reads the file.
    holder.Execute(QStringLiteral("BEGIN EXCLUSIVE"));
    holder.Execute(QStringLiteral("INSERT INTO t VALUES (1)"));

    Connection cn;
    try {
        cn.Open(db.connectionString());
        ADD_FAILURE() << "opened a locked file";
    } catch (const platform::PlatformError& e) {
        EXPECT_EQ(e.number(), errnum::Fail);
        EXPECT_TRUE(e.description().contains(QStringLiteral("locked"))) << qPrintable(e.description());
    }
    // RollbackTrans also ends a transaction that was begun by a statement instead of BeginTrans.
    // It drops the inserted row, hence the count of 0, and the same cn can open after its earlier
    // failure.
    holder.RollbackTrans();
    cn.Open(db.connectionString());
    EXPECT_EQ(countRows(cn, QStringLiteral("t")), 0);
}

TEST(Connection, RollbackRestoresRowsAndCommitKeepsThem)
{
    TestDatabase db({"CREATE TABLE t(a INTEGER)", "INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)"});
    Connection cn;
    cn.Open(db.connectionString());
    cn.BeginTrans();
    cn.Execute(QStringLiteral("DELETE * FROM t"));
    EXPECT_EQ(countRows(cn, QStringLiteral("t")), 0);
    cn.RollbackTrans();
    EXPECT_EQ(countRows(cn, QStringLiteral("t")), 2);

    cn.BeginTrans();
    cn.Execute(QStringLiteral("DELETE FROM t WHERE a = 1"));
    cn.CommitTrans();
    cn.Close();
    // Without an argument Open uses the text of the earlier Open, and the count then comes from a
    // connection opened after the commit.
    cn.Open();
    EXPECT_EQ(countRows(cn, QStringLiteral("t")), 1);
    EXPECT_EQ(errorNumberOf([&] { cn.CommitTrans(); }), errnum::Fail);  // none begun
}

TEST(Connection, ClosingClosesItsRecordsets)
{
    TestDatabase db({"CREATE TABLE t(a INTEGER)", "INSERT INTO t VALUES (1)"});
    Connection cn;
    cn.Open(db.connectionString());
    Recordset reading;
    Recordset writing;
    reading.Open(QStringLiteral("SELECT * FROM t"), cn, adOpenKeyset, adLockReadOnly);
    writing.Open(QStringLiteral("SELECT * FROM t"), cn, adOpenKeyset, adLockBatchOptimistic);
    // This row is never passed to UpdateBatch, so closing the connection has to drop it.
    writing.AddNew();
    cn.Close();

    for (Recordset* rs : {&reading, &writing}) {
        EXPECT_EQ(rs->State(), adStateClosed);
        EXPECT_EQ(errorNumberOf([&] { rs->Close(); }), errnum::ObjectClosed);
        EXPECT_EQ(errorNumberOf([&] { rs->Eof(); }), errnum::ObjectClosed);
    }
    // Both open again on the reopened connection; the row left pending was not written.
    cn.Open();
    reading.Open(QStringLiteral("SELECT * FROM t"), cn, adOpenKeyset, adLockReadOnly);
    EXPECT_EQ(reading.RecordCount(), 1);
}

TEST(Connection, ExecuteRunsOneStatementOnly)
{
    TestDatabase db({"CREATE TABLE t(a INTEGER)", "INSERT INTO t VALUES (1)"});
    Connection cn;
    cn.Open(db.connectionString());
    // The count of 1 shows that nothing ran: had the INSERT been carried out before the second
    // statement was noticed, there would be two rows. A lone semicolon at the end, as in the
    // DELETE below, is accepted.
    EXPECT_EQ(errorNumberOf([&] { cn.Execute(QStringLiteral("INSERT INTO t VALUES (2); DROP TABLE t")); }),
              static_cast<std::int32_t>(0x80040E14));
    EXPECT_EQ(countRows(cn, QStringLiteral("t")), 1);
    cn.Execute(QStringLiteral("DELETE * FROM t;"));
    EXPECT_EQ(countRows(cn, QStringLiteral("t")), 0);
}

}  // namespace
