// The demo folder's files that outlive a demo: the databases a later demo keeps, and the error
// logs that tools/read-log.sh shows as text.
#include "common/ErrorLog.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The exit code stays -1 when the program did not start, overran its wait or crashed, so no check
// for 0 or 1 can pass by accident.
struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

// Starts the program directly, without a shell, so paths with spaces reach it as single arguments.
// The exit code is taken only after a normal end within 60 s; a program still running then is
// killed when the local QProcess goes. Output and errors stay apart because the log reader's
// complaints are checked on the error stream alone.
ToolRun run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    ToolRun r;
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A file that cannot be opened gives the same empty array as an empty file, so a test must check
// for emptiness before an inequality between two results means anything.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the script three times on one folder: to make the database, to find another one in its
// place and keep it, and with --fresh to replace it.
TEST(DemoFiles, ALaterDemoKeepsTheConvertedDatabaseAndTheConvertersDemoMakesItAfresh)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = QStringLiteral(ROVU_TOOLS_DIR "/make-demo.sh");
    const QString build = QStringLiteral(ROVU_BUILD_DIR);
    ASSERT_EQ(run(QStringLiteral("bash"), {script, build, dir.path()}).exitCode, 0);
    const QString current = dir.filePath(QStringLiteral("Rovu/VtxDB.vdb"));
    const QByteArray made = bytesOf(current);
    ASSERT_FALSE(made.isEmpty());
    // What a conversion left: a database of other contents in its place.
    const QByteArray converted = bytesOf(dir.filePath(QStringLiteral("Rovu/Converter/BackUp/VtxDB-old.vtxdbb")));
    // If both held the same bytes, a kept database could not be told from a remade one below.
    ASSERT_FALSE(converted == made);
    {
        // The block closes the file, which also flushes it, before the script looks at the
        // database.
        QFile f(current);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(converted), converted.size());
    }
    EXPECT_EQ(run(QStringLiteral("bash"), {script, build, dir.path()}).exitCode, 0);
    EXPECT_TRUE(bytesOf(current) == converted) << "a later demo replaced the converted database";
    // A database made anew is keyed with a salt of its own, so it is only known as not the other.
    EXPECT_EQ(run(QStringLiteral("bash"), {script, QStringLiteral("--fresh"), build, dir.path()}).exitCode, 0);
    const QByteArray fresh = bytesOf(current);
    // A missing database would read as empty and so pass the inequality check that follows.
    EXPECT_FALSE(fresh.isEmpty());
    EXPECT_FALSE(fresh == converted) << "--fresh kept the converted database";
}

TEST(DemoFiles, TheLogReaderShowsEveryRecordAsWrittenAndSaysWhereALogIsCutShort)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    common::setLogTool(QStringLiteral("DemoTool"));
    common::setLogFolder(dir.path() + u'/');
    common::WriteErrorLog(53, QStringLiteral("DemoTool"), QStringLiteral("فايل پيدا نشد: C:\\a.txt"),
                          QStringLiteral("Form_Load"), QStringLiteral("Form | frmDemo"));
    // The log holds one record so far, so its size is the offset at which the second record will
    // start.
    const qint64 firstEnd = QFileInfo(common::logFilePath()).size();
    common::WriteErrorLog(75, QStringLiteral("DemoTool"), QStringLiteral("second"), QStringLiteral("Timer1_Timer"),
                          QStringLiteral("Form | frmDemo"));
    // The path is kept before the log folder is changed, since the reader and the cutting below
    // still need this file.
    const QString log = common::logFilePath();
    common::setLogFolder(QString());
    const QByteArray whole = bytesOf(log);

    const ToolRun shown = run(QStringLiteral(READ_ERRLOG), {log});
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    const QStringList lines = shown.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 16) << shown.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Project Name = DemoTool"));
    EXPECT_EQ(lines[2], QStringLiteral("Sub-Func = Form_Load"));
    EXPECT_EQ(lines[5], QStringLiteral("ErrDescription = فايل پيدا نشد: C:\\a.txt"));
    EXPECT_EQ(lines[7], QString(53, u'-'));
    EXPECT_EQ(lines[11], QStringLiteral("ErrNum = 75"));

    // The second record cut in its middle, as a full disk or a kill may leave it.
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Keeps the first record whole and 40 bytes of the second.
        ASSERT_EQ(f.write(whole.left(firstEnd + 40)), firstEnd + 40);
    }
    const ToolRun cut = run(QStringLiteral(READ_ERRLOG), {log});
    EXPECT_EQ(cut.exitCode, 1);
    // The whole record must still be shown, although the exit code is 1 and the error stream
    // reports the remainder.
    EXPECT_TRUE(cut.out.startsWith(lines.mid(0, 8).join(u'\n'))) << cut.out.toStdString();
    EXPECT_TRUE(cut.err.contains(QStringLiteral("are no whole line"))) << cut.err.toStdString();

    const ToolRun missing = run(QStringLiteral(READ_ERRLOG), {dir.filePath(QStringLiteral("none.vtxlog"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("none.vtxlog"))) << missing.err.toStdString();
}

}  // namespace
