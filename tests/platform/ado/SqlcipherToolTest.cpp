#include "TestDatabase.h"
#include "TestValues.h"
#include "platform/ado/Connection.h"
#include "platform/ado/DerivedKey.h"
#include "platform/ado/Recordset.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace platform::ado;

namespace {

QString sqlcipherTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
}

// Runs the sqlcipher tool on the file with the given script on its input (the key never
// appears on a command line); answers its output.
QString runTool(const QString& tool, const QString& file, const QString& script)
{
    QProcess p;
    p.start(tool, {QStringLiteral("-batch"), file});
    if (!p.waitForStarted())
        return QStringLiteral("<not started>");
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

TEST(SqlcipherTool, ReadsStoredDatesAsTextWithTheKey)
{
    const QString tool = sqlcipherTool();
    if (tool.isEmpty())
        GTEST_SKIP() << "the sqlcipher tool is not installed";

    adotest::TestDatabase db({"CREATE TABLE tblStationsActivity(StartTime DATETIME, Note TEXT)"});
    {
        Connection cn;
        cn.Open(db.connectionString());
        Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM tblStationsActivity"), cn, adOpenKeyset, adLockBatchOptimistic);
        rs.AddNew();
        rs.fields()(QStringLiteral("StartTime")).setValue(adotest::at(2024, 3, 9, 7, 5, 3));
        rs.fields()(QStringLiteral("Note")).setValue(u"x");
        rs.UpdateBatch(adAffectCurrent);
    }
    const QString select = QStringLiteral("SELECT StartTime, typeof(StartTime) FROM tblStationsActivity;\n");
    EXPECT_EQ(runTool(tool, db.path(), QStringLiteral("PRAGMA key='%1';\n").arg(adotest::kPassword) + select),
              QStringLiteral("2024-03-09 07:05:03|text"));
    // Without the key the file is unreadable: it really is encrypted.
    EXPECT_TRUE(runTool(tool, db.path(), select).contains(QStringLiteral("not a database")));
}

// Opens reuse the key derived for a file; it must be the key the library itself derives, and
// a file the tool made must open through the layer.
TEST(SqlcipherTool, SharesKeysWithTheLayer)
{
    const QString tool = sqlcipherTool();
    if (tool.isEmpty())
        GTEST_SKIP() << "the sqlcipher tool is not installed";

    adotest::TestDatabase db({"CREATE TABLE t(a INTEGER)", "INSERT INTO t VALUES (42)"});
    const std::optional<QByteArray> derived = derivedKeyFor(db.path(), adotest::kPassword.toUtf8());
    ASSERT_TRUE(derived.has_value());
    const QString rawKey = QString::fromLatin1(*derived);
    EXPECT_EQ(runTool(tool, db.path(), QStringLiteral("PRAGMA key=\"%1\";\nSELECT a FROM t;\n").arg(rawKey)),
              QStringLiteral("42"));

    const QString made = db.folder() + QStringLiteral("/made-by-tool.vdb");
    runTool(tool, made,
            QStringLiteral("PRAGMA key='%1';\nCREATE TABLE t(a INTEGER);\nINSERT INTO t VALUES (7);\n")
                .arg(adotest::kPassword));
    for (int open = 0; open < 2; ++open) {  // the second open takes the kept key
        Connection cn;
        cn.Open(adotest::connectionText(made));
        Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM t"), cn, adOpenKeyset, adLockReadOnly);
        EXPECT_EQ(rs.fields()(QStringLiteral("a")).Value(), Variant(std::int32_t(7)));
    }
    Connection wrong;
    EXPECT_EQ(adotest::errorNumberOf([&] { wrong.Open(adotest::connectionText(made, QStringLiteral("x"))); }),
              platform::errnum::BadPassword);
}

}  // namespace
