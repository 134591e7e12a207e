#include "platform/ado/ConnectionPool.h"

#include "TestDatabase.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "support/Eventually.h"
#include "support/RewriteInPlace.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>

using namespace platform::ado;
using adotest::errorNumberOf;
using adotest::TestDatabase;
using testsupport::rewriteInPlaceKeepingSizeAndTime;
namespace errnum = platform::errnum;

namespace {

class ConnectionPool : public ::testing::Test {
protected:
    void SetUp() override { closeIdleConnections(); }
    void TearDown() override
    {
        setConnectionPoolClock({});
        closeIdleConnections();
    }
};

// The descriptors of this process that are open on path, or on a file deleted from it.
int descriptorsOn(const QString& path, bool deletedOnly)
{
    const QString deleted = path + QStringLiteral(" (deleted)");
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target == deleted || (!deletedOnly && target == path))
            ++n;
    }
    return n;
}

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
        {"left a recordset open",
         [](Connection& cn) {
             Recordset rs;
             rs.Open(QStringLiteral("SELECT * FROM t"), cn, adOpenKeyset, adLockReadOnly);
             cn.Close();  // closes rs first, so nothing is left running on the handle
             cn.Open();
         },
         1},
        {"executed", [](Connection& cn) { cn.Execute(QStringLiteral("DELETE FROM t WHERE a = 99")); }, 0},
        {"rolled back",
         [](Connection& cn) {
             cn.BeginTrans();
             cn.RollbackTrans();
         },
         0},
        {"left a transaction", [](Connection& cn) { cn.BeginTrans(); }, 0},
        {"added a row",
         [](Connection& cn) {
             Recordset rs;
             rs.Open(QStringLiteral("SELECT * FROM t"), cn, adOpenKeyset, adLockBatchOptimistic);
             rs.AddNew();
             rs.fields()(QStringLiteral("a")).setValue(Variant(std::int32_t{2}));
             rs.UpdateBatch();
         },
         0},
        {"attached a file",
         [&](Connection& cn) {
             cn.Execute(QStringLiteral("ATTACH DATABASE '%1' AS other KEY '%2'").arg(other.path(), adotest::kPassword));
         },
         0},
        {"ran a PRAGMA through a recordset",
         [](Connection& cn) {
             Recordset rs;
             rs.Open(QStringLiteral("PRAGMA table_info(t)"), cn, adOpenKeyset, adLockReadOnly);
         },
         0},
        {"ran a statement that is no SELECT but returns rows",
         [](Connection& cn) {
             Recordset rs;
             rs.Open(QStringLiteral("WITH x AS (SELECT 1) SELECT * FROM x"), cn, adOpenKeyset, adLockReadOnly);
         },
         0},
        {"selected after a comment",
         [](Connection& cn) {
             Recordset rs;
             rs.Open(QStringLiteral("/* count */ -- rows\n select * FROM t"), cn, adOpenKeyset, adLockReadOnly);
         },
         1},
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

// A file replaced while a connection has it open: the handle reads the file that is gone, so
// neither it nor any later open may hand it out for the path.
TEST_F(ConnectionPool, AFileReplacedWhileOpenIsNeverReadThroughTheOldHandle)
{
    struct Case {
        const char* what;
        bool whileOpen;  // else while the handle is kept idle
        std::function<bool(const QString& path, const QString& replacement)> replace;
    };
    const Case cases[] = {
        {"moved over it while open", true,
         [](const QString& p, const QString& r) {
             return std::rename(QFile::encodeName(r).constData(), QFile::encodeName(p).constData()) == 0;
         }},
        {"deleted and copied back while open", true,
         [](const QString& p, const QString& r) { return QFile::remove(p) && QFile::copy(r, p); }},
        {"rewritten in place while open, size and time kept", true, rewriteInPlaceKeepingSizeAndTime},
        {"moved over it while kept", false,
         [](const QString& p, const QString& r) {
             return std::rename(QFile::encodeName(r).constData(), QFile::encodeName(p).constData()) == 0;
         }},
        {"deleted and copied back while kept", false,
         [](const QString& p, const QString& r) { return QFile::remove(p) && QFile::copy(r, p); }},
        {"rewritten in place while kept, size and time kept", false, rewriteInPlaceKeepingSizeAndTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        closeIdleConnections();
        TestDatabase db({"CREATE TABLE t(a INTEGER)", "INSERT INTO t VALUES (1)"});
        TestDatabase other({"CREATE TABLE t(a INTEGER)", "INSERT INTO t VALUES (1)", "INSERT INTO t VALUES (2)",
                            "INSERT INTO t VALUES (3)"},
                           adotest::kPassword, QStringLiteral("other.vdb"));
        {
            Connection cn;
            cn.Open(db.connectionString());
            ASSERT_EQ(countRows(cn, QStringLiteral("t")), 1);
            if (c.whileOpen) {
                ASSERT_TRUE(c.replace(db.path(), other.path()));
            }
            cn.Close();
        }
        if (c.whileOpen) {
            EXPECT_EQ(idleConnectionCount(), 0);  // the handle on the deleted file is closed
        } else {
            ASSERT_TRUE(c.replace(db.path(), other.path()));
        }
        {
            Connection again;
            again.Open(db.connectionString());
            EXPECT_EQ(countRows(again, QStringLiteral("t")), 3);
            EXPECT_EQ(descriptorsOn(db.path(), true), 0);
        }
        EXPECT_EQ(descriptorsOn(db.path(), true), 0);
    }
}

// A PRAGMA that keeps the file locked after the connection is closed would lock out every
// other program's writes for as long as the handle is kept.
TEST_F(ConnectionPool, APragmaThroughARecordsetLeavesNoHandleThatLocksOutAWriter)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (tool.isEmpty())
        GTEST_SKIP() << "the sqlcipher tool is not installed";
    TestDatabase db({"CREATE TABLE t(a INTEGER)", "INSERT INTO t VALUES (1)"});
    {
        Connection cn;
        cn.Open(db.connectionString());
        Recordset mode;
        mode.Open(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"), cn, adOpenKeyset, adLockReadOnly);
        mode.Close();
        EXPECT_EQ(countRows(cn, QStringLiteral("t")), 1);
        cn.Close();
    }
    EXPECT_EQ(idleConnectionCount(), 0);
    // Another program writes to the file (the key goes in on its input, never on a command line).
    QProcess writer;
    writer.start(tool, {QStringLiteral("-batch"), db.path()});
    ASSERT_TRUE(writer.waitForStarted());
    writer.write(QStringLiteral("PRAGMA key='%1';\nINSERT INTO t VALUES (2);\nSELECT count(*) FROM t;\n")
                     .arg(adotest::kPassword)
                     .toUtf8());
    writer.closeWriteChannel();
    ASSERT_TRUE(writer.waitForFinished(30000));
    const QString output = QString::fromUtf8(writer.readAllStandardOutput() + writer.readAllStandardError());
    EXPECT_EQ(output.trimmed().split(u'\n').last().toStdString(), "2") << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("locked"))) << output.toStdString();
}

// Kept handles close when their time is up by the pool's own timer, with no further open or
// close to notice it, and leave no descriptor on the file.
TEST_F(ConnectionPool, AKeptHandleClosesWhenItsTimeIsUpWithoutAnotherOpen)
{
    static std::atomic<std::int64_t> offsetSeconds{0};
    offsetSeconds = 0;
    setConnectionPoolClock([] { return std::chrono::steady_clock::now() + std::chrono::seconds(offsetSeconds.load()); });
    TestDatabase db({"CREATE TABLE t(a INTEGER)"});
    {
        Connection cn;
        cn.Open(db.connectionString());
        countRows(cn, QStringLiteral("t"));
    }
    ASSERT_EQ(idleConnectionCount(), 1);
    EXPECT_EQ(descriptorsOn(db.path(), false), 1);
    offsetSeconds = 50;
    QTest::qWait(1500);  // the timer has looked at least once: not yet
    EXPECT_EQ(idleConnectionCount(), 1);
    offsetSeconds = 61;
    EXPECT_TRUE(testsupport::eventually([] { return idleConnectionCount() == 0; }, 15000));
    EXPECT_EQ(descriptorsOn(db.path(), false), 0);
}

}  // namespace
