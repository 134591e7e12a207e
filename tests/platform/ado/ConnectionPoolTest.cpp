#include "platform/ado/ConnectionPool.h"

#include "TestDatabase.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace platform::ado;
using adotest::errorNumberOf;
using adotest::TestDatabase;
namespace errnum = platform::errnum;

namespace {

class ConnectionPool : public ::testing::Test {
protected:
    void SetUp() override { closeIdleConnections(); }
    void TearDown() override { closeIdleConnections(); }
};

std::int32_t countRows(Connection& cn, const QString& table)
{
    Recordset rs;
    rs.Open(QStringLiteral("SELECT * FROM ") + table, cn, adOpenKeyset, adLockReadOnly);
    return rs.RecordCount();
}

TEST_F(ConnectionPool, KeepsOnlyAConnectionThatOnlyRead)
{
    TestDatabase db({"CREATE TABLE t(a INTEGER)", "INSERT INTO t VALUES (1)"});
    TestDatabase other({"CREATE TABLE secret(a INTEGER)"}, adotest::kPassword, QStringLiteral("other.vdb"));
    struct Case {
        const char* what;
        std::function<void(Connection&)> use;
        int kept;
    };
    const Case cases[] = {
        {"read", [](Connection& cn) { countRows(cn, QStringLiteral("t")); }, 1},
        {"left a recordset open", [](Connection& cn) {
             Recordset rs;
             rs.Open(QStringLiteral("SELECT * FROM t"), cn, adOpenKeyset, adLockReadOnly);
             cn.Close();  // closes rs first, so nothing is left running on the handle
             cn.Open();
         }, 1},
        {"executed", [](Connection& cn) { cn.Execute(QStringLiteral("DELETE FROM t WHERE a = 99")); }, 0},
        {"rolled back", [](Connection& cn) { cn.BeginTrans(); cn.RollbackTrans(); }, 0},
        {"left a transaction", [](Connection& cn) { cn.BeginTrans(); }, 0},
        {"added a row", [](Connection& cn) {
             Recordset rs;
             rs.Open(QStringLiteral("SELECT * FROM t"), cn, adOpenKeyset, adLockBatchOptimistic);
             rs.AddNew();
             rs.fields()(QStringLiteral("a")).setValue(Variant(std::int32_t{2}));
             rs.UpdateBatch();
         }, 0},
        {"attached a file", [&](Connection& cn) {
             cn.Execute(QStringLiteral("ATTACH DATABASE '%1' AS other KEY '%2'").arg(other.path(), adotest::kPassword));
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closeIdleConnections();
        {
            Connection cn;
            cn.Open(db.connectionString());
            c.use(cn);
            cn.Close();
        }
        EXPECT_EQ(idleConnectionCount(), c.kept);
        Connection again;
        again.Open(db.connectionString());
        EXPECT_EQ(idleConnectionCount(), 0);  // a kept handle is handed out, never shared
        EXPECT_NE(errorNumberOf([&] { countRows(again, QStringLiteral("other.secret")); }), 0);
    }
}

TEST_F(ConnectionPool, AReusedHandleStillAnswersForThePasswordAndTheFile)
{
    TestDatabase db({"CREATE TABLE t(a INTEGER)", "INSERT INTO t VALUES (1)"});
    const auto readAndClose = [&] {
        Connection cn;
        cn.Open(db.connectionString());
        const std::int32_t rows = countRows(cn, QStringLiteral("t"));
        cn.Close();
        return rows;
    };
    ASSERT_EQ(readAndClose(), 1);
    ASSERT_EQ(idleConnectionCount(), 1);

    // Another password never gets the kept handle.
    Connection wrong;
    EXPECT_EQ(errorNumberOf([&] { wrong.Open(adotest::connectionText(db.path(), QStringLiteral("NotIt"))); }),
              errnum::BadPassword);

    // A row written by another connection is read.
    {
        Connection writer;
        writer.Open(db.connectionString());
        writer.Execute(QStringLiteral("INSERT INTO t VALUES (2)"));
    }
    EXPECT_EQ(readAndClose(), 2);

    // Another file moved to the path is the one opened.
    TestDatabase replacement({"CREATE TABLE u(a INTEGER)"}, adotest::kPassword, QStringLiteral("new.vdb"));
    ASSERT_EQ(idleConnectionCount(), 1);
    ASSERT_TRUE(QFile::remove(db.path()));
    ASSERT_TRUE(QFile::rename(replacement.path(), db.path()));
    {
        Connection cn;
        cn.Open(db.connectionString());
        EXPECT_EQ(countRows(cn, QStringLiteral("u")), 0);
        EXPECT_NE(errorNumberOf([&] { countRows(cn, QStringLiteral("t")); }), 0);
    }

    // A file that has gone cannot be opened through a kept handle.
    ASSERT_EQ(idleConnectionCount(), 1);
    ASSERT_TRUE(QFile::remove(db.path()));
    Connection gone;
    EXPECT_EQ(errorNumberOf([&] { gone.Open(db.connectionString()); }), errnum::Fail);
}

}  // namespace
