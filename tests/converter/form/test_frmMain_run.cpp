// The Convert button's checks and the conversion run: refusals, versions, progress, pauses,
// the end texts, and the copy of the services table.
#include "ConverterFixture.h"

#include "converter/core/RovuDatabase.h"
#include "converter/core/frmMainTexts.h"

#include "platform/ado/ConnectionPool.h"
#include "platform/forms/StatusBar.h"
#include "platform/win/Beep.h"
#include "support/LogReader.h"
#include "tools/SampleDatabase.h"
#include "support/Eventually.h"
#include "support/RewriteInPlace.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace converter;
using namespace testsupport;
using platform::ado::Variant;

namespace {

// The five-column services table that most tests here give the old database. It comes without
// rows, so on its own it stands for an empty table. Tests append INSERT statements that name
// ServiceName alone, which leaves sPrice, sRowNum and rDate NULL and lets SQLite number the ID.
const QString kServices = QStringLiteral(
    "CREATE TABLE tblServiceS (ID INTEGER PRIMARY KEY, ServiceName TEXT, sPrice INTEGER, sRowNum INTEGER, rDate TEXT)");

// The tests share one path: build an old database, choose it through harness.select, which sets
// the path and the table boxes, then call btnOk_Click directly. By the time that call returns the
// run is over, so the status text, the beeps and the rows of the current database can be read at
// once. Anything that must happen in the middle of a run goes into harness.onPause.
class RunTest : public ConverterRunTest {
protected:
    // An old database with tblAppInfo at the version and the statements' tables.
    QString oldDatabase(const QString& version, const QStringList& statements,
                        const QString& name = QStringLiteral("old.vdb"))
    {
        QString path = folder.backup(name);
        QStringList all{QStringLiteral("CREATE TABLE tblAppInfo (AppVer TEXT)")};
        // A null version leaves tblAppInfo without a row, while an empty but non-null string would
        // still insert a row holding empty text.
        if (!version.isNull())
            all << QStringLiteral("INSERT INTO tblAppInfo VALUES ('%1')").arg(version);
        makeDatabase(path, all + statements);
        return path;
    }

    // Zero stands for no beep so far, because back() on an empty vector is undefined. A missing
    // beep thus shows up as a failed comparison.
    std::uint32_t lastBeep() const { return harness.beeps.kinds.empty() ? 0 : harness.beeps.kinds.back(); }
};

}  // namespace

TEST_F(RunTest, RefusalsComeInTheirOrderWithTextBeepAndFocus)
{
    window->show();
    // The focus is put on Cancel before each refused click, so that ending on txtBuPath proves the
    // refusal moved it there.
    window->btnCancel->setFocus();

    // The server check comes first, even with no file chosen.
    harness.serverRunning = true;
    window->btnOk_Click();
    EXPECT_EQ(status(), texts::ServerRunning.toString());
    EXPECT_EQ(lastBeep(), platform::MB_ICONERROR);
    EXPECT_EQ(window->focusWidget(), window->txtBuPath);
    // The flag has to be cleared here, or the server refusal would hide the checks that come after
    // it.
    harness.serverRunning = false;

    // A path of blanks is no path.
    window->btnCancel->setFocus();
    window->txtBuPath->setText(QStringLiteral("   "));
    window->btnOk_Click();
    EXPECT_EQ(status(), texts::NoOldDatabase.toString());
    EXPECT_EQ(window->focusWidget(), window->txtBuPath);

    // No table chosen: the boxes are disabled and unchecked when the file holds none.
    const QString old = oldDatabase(QStringLiteral("2.9.5"), {});
    harness.select(*window, old);
    window->btnCancel->setFocus();
    window->btnOk_Click();
    EXPECT_EQ(status(), texts::NoTableChosen.toString());
    // This refusal leaves the focus where it was, unlike the two before it, which send the user to
    // the path box.
    EXPECT_EQ(window->focusWidget(), window->btnCancel);
    // Three refused clicks give three beeps; choosing the file in between added none.
    EXPECT_EQ(harness.beeps.kinds.size(), 3u);

    // The refusal clears itself.
    ASSERT_TRUE(testsupport::eventually([&] { return (status()) == (QString()); }, 2000));
}

TEST_F(RunTest, AMissingCurrentDatabaseIsRefusedAndTheFocusStays)
{
    const QString old = oldDatabase(QStringLiteral("2.9.5"), {kServices});
    harness.select(*window, old);
    // The file is removed only after the selection, so it is the click that meets the missing
    // database.
    ASSERT_TRUE(QFile::remove(folder.currentDb()));
    window->show();
    window->btnCancel->setFocus();
    window->btnOk_Click();
    EXPECT_EQ(status(), texts::NoCurrentDatabase.toString());
    EXPECT_EQ(window->focusWidget(), window->btnCancel);
    EXPECT_EQ(lastBeep(), platform::MB_ICONERROR);
}

TEST_F(RunTest, TheCurrentDatabaseChosenAsTheOldOneIsRefused)
{
    // By its own path, and by a hard link of it, which no path comparison shows.
    const QString hardLink = folder.backup(QStringLiteral("linked.vdb"));
    // Both names must lie on one file system, since a hard link cannot cross to another. After
    // this call the two paths name the same file, so only the file's own identity can show that
    // old and current are one.
    ASSERT_EQ(::link(QFile::encodeName(folder.currentDb()).constData(), QFile::encodeName(hardLink).constData()), 0);
    for (const QString& chosen : {folder.currentDb(), hardLink}) {
        SCOPED_TRACE(chosen.toStdString());
        harness.select(*window, chosen);
        // With the services box ticked, a run that got past the check would have a table to empty.
        // That makes the row comparison below meaningful.
        ASSERT_TRUE(window->chkServices->isChecked());
        // Here source and target are the same file: emptying the target would also destroy the
        // rows to be copied. The rows are therefore taken before the click and must be the same
        // after it.
        const auto before = readRows(folder.currentDb(), QStringLiteral("tblServiceS"));
        window->btnOk_Click();
        EXPECT_EQ(status(), texts::OldIsCurrent.toString());
        EXPECT_EQ(lastBeep(), platform::MB_ICONERROR);
        EXPECT_EQ(readRows(folder.currentDb(), QStringLiteral("tblServiceS")), before);
    }
}

TEST_F(RunTest, VersionsCompareAsTheirDigitsRunTogether)
{
    struct Case {
        const char* oldVersion;
        const char* currentVersion;
        bool refused;
    };
    // With the dots dropped, 2.9.7 reads as 297, 3.0.0 as 300 and 2.10.0 as 2100, so the last two
    // are newer and refused. 3.0 gives only 30, which is below 297, and is let through. A nullptr
    // current version means no row in tblAppInfo, and an empty string means a row without digits;
    // in both cases there is no number to compare with.
    const Case cases[] = {
        // Only numbers read in the same run are compared: an unreadable one after a refusal is not.
        {"2.9.7", "2.9.7", false}, {"3.0.0", "2.9.7", true}, {"2.10.0", "2.9.7", true},
        {"3.0.0", nullptr, false}, {"3.0", "2.9.7", false},  {"2.9.5", "", false},
    };
    // The counter gives each case a file of its own, v0.vdb to v5.vdb, so that the CREATE TABLE
    // statements do not meet the tables of the case before.
    int n = 0;
    for (const Case& c : cases) {
        // The name is appended without a separator, so serverFolder() has to end in one.
        const QString current = folder.serverFolder() + QStringLiteral("VtxDB.vdb");
        // The current database is shared by all the cases. Without this DELETE the version of an
        // earlier case would remain, and the nullptr case would still find a row.
        execute(current, {QStringLiteral("DELETE FROM tblAppInfo")});
        if (c.currentVersion)
            execute(current,
                    {QStringLiteral("INSERT INTO tblAppInfo VALUES ('%1')").arg(QLatin1String(c.currentVersion))});
        const QString old = oldDatabase(QLatin1String(c.oldVersion), {kServices}, QStringLiteral("v%1.vdb").arg(n++));
        harness.select(*window, old);
        window->btnOk_Click();
        // Two truth values are compared, so an accepted case asks only that the end text is
        // something other than OldIsNewer.
        EXPECT_EQ(status() == texts::OldIsNewer.toString(), c.refused) << c.oldVersion << " vs " << c.currentVersion;
        // The version label is filled in whether or not the run is refused, so the user can see
        // which version the old file has.
        EXPECT_EQ(window->lblDBVersion->text(), texts::VersionPrefix.toString() + QLatin1String(c.oldVersion));
        EXPECT_TRUE(window->lblDBVersion->isVisibleTo(window.get()));
        EXPECT_TRUE(window->btnOk->isEnabled());
        EXPECT_TRUE(window->gbox1->isEnabled());
        // The old connection must be released on both ways out, after a refusal as well as after a
        // finished run.
        EXPECT_FALSE(window->OldConnection);
    }
}

TEST_F(RunTest, AnUnreadableOrOversizedVersionMakesNoComparison)
{
    // 40000 lies above 32767, the largest signed 16-bit integer. Such a version is still shown as
    // text, but it neither refuses the run nor spoils its success.
    const QString oversized = oldDatabase(QStringLiteral("40000"), {kServices}, QStringLiteral("big.vdb"));
    harness.select(*window, oversized);
    window->btnOk_Click();
    EXPECT_EQ(status(), texts::Success.toString());
    EXPECT_EQ(window->lblDBVersion->text(), texts::VersionPrefix.toString() + QStringLiteral("40000"));
    const auto records = readErrorLog(folder.logFile());
    const auto convertRecords = std::count_if(records.begin(), records.end(), [](const LogRecord& r) {
        return r.subFunc == QStringLiteral("ConvertDB");
    });
    // The version that could not be compared leaves exactly one record, even though the run ends
    // in success.
    EXPECT_EQ(convertRecords, 1);

    // The null version makes a tblAppInfo with no rows. The same window has just shown 40000, so
    // the hidden label below also proves that the earlier text does not linger.
    const QString noRows = oldDatabase(QString(), {kServices}, QStringLiteral("norows.vdb"));
    harness.select(*window, noRows);
    window->btnOk_Click();
    EXPECT_EQ(status(), texts::Success.toString());
    EXPECT_FALSE(window->lblDBVersion->isVisibleTo(window.get()));

    // A version in bytes of another code page is no text to show: one record, and no label
    // with replacement characters in it.
    QFile::remove(folder.logFile());
    // This database is built by hand because oldDatabase takes the version as a QString, which
    // cannot carry raw bytes into the file. The cast of a hex literal stores them as they are.
    const QString bytes = folder.backup(QStringLiteral("bytes.vdb"));
    makeDatabase(bytes, {QStringLiteral("CREATE TABLE tblAppInfo (AppVer TEXT)"),
                         QStringLiteral("INSERT INTO tblAppInfo VALUES (CAST(x'32C82E39' AS TEXT))"), kServices});
    harness.select(*window, bytes);
    window->btnOk_Click();
    EXPECT_EQ(status(), texts::Success.toString());
    EXPECT_FALSE(window->lblDBVersion->isVisibleTo(window.get()));
    const auto bytesRecords = readErrorLog(folder.logFile());
    EXPECT_EQ(std::count_if(bytesRecords.begin(), bytesRecords.end(),
                            [](const LogRecord& r) { return r.subFunc == QStringLiteral("ConvertDB"); }),
              1);
}

TEST_F(RunTest, ProgressAndPausesFollowTheTableOfSteps)
{
    const QString old = oldDatabase(QStringLiteral("2.9.5"),
                                    {kServices, QStringLiteral("INSERT INTO tblServiceS (ServiceName) VALUES ('x')"),
                                     QStringLiteral("CREATE TABLE tblWaitList (ID INTEGER PRIMARY KEY, wName TEXT)")});
    harness.select(*window, old);
    std::vector<int> progress;
    std::vector<bool> disabled;
    // The callback runs inside each pause, the one place where the state of the window in mid-run
    // can be seen. A hidden progress pane is noted as -1, so that it cannot be mistaken for
    // position 0.
    harness.onPause = [&](double) {
        progress.push_back(window->ProgressPane->isVisible() ? window->ProgressPane->pos() : -1);
        disabled.push_back(!window->btnOk->isEnabled() && !window->btnCancel->isEnabled() && !window->gbox1->isEnabled());
    };
    window->btnOk_Click();

    // The three lists run in step, one entry for each of the eight pauses. The first entries, for
    // example, say that the bar stood at 25, the wait was 0.3 and the buttons and the group box
    // were disabled.
    EXPECT_EQ(progress, (std::vector<int>{25, 35, 60, 70, 85, 90, 95, 99}));
    // Services and the waiting list ticked, the rest not.
    EXPECT_EQ(harness.pauses, (std::vector<double>{0.3, 0.3, 0.3, 0.2, 0.2, 0.3, 0.3, 0.6}));
    EXPECT_EQ(disabled, std::vector<bool>(8, true));
    EXPECT_FALSE(window->ProgressPane->isVisible());
    EXPECT_EQ(status(), texts::Success.toString());
    EXPECT_EQ(lastBeep(), platform::MB_ICONINFORMATION);
    EXPECT_TRUE(window->btnOk->isEnabled());
    // A finished run holds on to neither the connection nor the recordset of the old database.
    EXPECT_FALSE(window->OldConnection);
    EXPECT_FALSE(window->OldRecordset);
}

TEST_F(RunTest, ServicesAreReplacedWithDefaultsForMissingColumns)
{
    // Compared with the full table, this one lacks sRowNum and rDate and has OldNote in addition.
    // The copy thus has to fill in two columns and drop one.
    const QString old = oldDatabase(
        QStringLiteral("2.9.5"),
        {QStringLiteral(
             "CREATE TABLE tblServiceS (ID INTEGER PRIMARY KEY, ServiceName TEXT, sPrice INTEGER, OldNote TEXT)"),
         QStringLiteral("INSERT INTO tblServiceS (ServiceName, sPrice, OldNote) VALUES ('چاپ', 500, 'a')"),
         QStringLiteral("INSERT INTO tblServiceS (ServiceName, sPrice, OldNote) VALUES (NULL, NULL, 'b')")});
    harness.select(*window, old);
    window->btnOk_Click();
    ASSERT_EQ(status(), texts::Success.toString());

    // Exactly two rows means that the rows the current table held before were replaced, not added
    // to.
    const auto rows = readRows(folder.currentDb(), QStringLiteral("tblServiceS"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(QStringLiteral("ServiceName")).toString(), QStringLiteral("چاپ"));
    EXPECT_EQ(rows[0].value(QStringLiteral("sPrice")).toInt32(), 500);
    // The old table has no sRowNum column, so the copy writes 0 in its place.
    EXPECT_EQ(rows[0].value(QStringLiteral("sRowNum")).toInt32(), 0);
    // 2015-12-26 on the run's clock.
    EXPECT_EQ(rows[0].value(QStringLiteral("rDate")).toString(), QStringLiteral("1394/10/05"));
    // Defaults are for columns the old table does not have. A NULL in a column that it does have
    // is copied as NULL, not turned into empty text or 0.
    EXPECT_TRUE(rows[1].value(QStringLiteral("ServiceName")).isNull());
    EXPECT_TRUE(rows[1].value(QStringLiteral("sPrice")).isNull());
    EXPECT_FALSE(rows[0].contains(QStringLiteral("OldNote")));
    // The time is written without leading zeros, while the months and days of the dates are padded
    // to two digits.
    EXPECT_EQ(window->Stamps.TimeNowText, QStringLiteral("9:5:3"));
    // One month after 1394/10/05: the month goes from 10 to 11 and the day stays.
    EXPECT_EQ(window->Stamps.MonthLaterShamsi, QStringLiteral("1394/11/05"));
    // The index ends one past the number of rows copied: two rows leave it at 3.
    EXPECT_EQ(window->RowIndex, 3.0);
}

TEST_F(RunTest, AnEmptyOldTableKeepsTheCurrentRows)
{
    const auto before = readRows(folder.currentDb(), QStringLiteral("tblServiceS"));
    // The current table must hold rows to begin with, or the comparison after the run would also
    // pass if the run had emptied it.
    ASSERT_FALSE(before.isEmpty());
    harness.select(*window, oldDatabase(QStringLiteral("2.9.5"), {kServices}));
    window->btnOk_Click();
    EXPECT_EQ(readRows(folder.currentDb(), QStringLiteral("tblServiceS")), before);
    EXPECT_EQ(status(), texts::Success.toString());
}

TEST_F(RunTest, AFailedTableIsReportedAsAFailureNotAsSuccess)
{
    // The current table refuses one row: that row is lost, so the run must not claim success.
    execute(folder.currentDb(),
            {QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblServiceS WHEN NEW.ServiceName = 'bad' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    // The good row comes first and the bad one second. RAISE(ABORT) undoes just the statement that
    // fired the trigger, so the row already inserted stays.
    harness.select(*window,
                   oldDatabase(QStringLiteral("2.9.5"),
                               {kServices, QStringLiteral("INSERT INTO tblServiceS (ServiceName) VALUES ('ok')"),
                                QStringLiteral("INSERT INTO tblServiceS (ServiceName) VALUES ('bad')")}));
    window->btnOk_Click();
    EXPECT_EQ(status(), texts::Failure.toString());
    EXPECT_EQ(lastBeep(), platform::MB_ICONERROR);
    const auto rows = readRows(folder.currentDb(), QStringLiteral("tblServiceS"));
    // What remains is the one row that went in. The earlier rows are gone and do not come back
    // when a later insert fails, which is why the user must see a failure and not a success.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("ServiceName")).toString(), QStringLiteral("ok"));
    const auto records = readErrorLog(folder.logFile());
    EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                            [](const LogRecord& r) { return r.subFunc == QStringLiteral("RecoverServicesTable"); }));
}

TEST_F(RunTest, AFailedEmptyingIsNotFollowedByARefill)
{
    // SQLite fires this trigger for each row to be deleted, so it works only because the table has
    // rows. The abort on the first one undoes the whole DELETE statement.
    execute(folder.currentDb(), {QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON tblServiceS "
                                                "BEGIN SELECT RAISE(ABORT, 'locked'); END")});
    const auto before = readRows(folder.currentDb(), QStringLiteral("tblServiceS"));
    harness.select(*window,
                   oldDatabase(QStringLiteral("2.9.5"),
                               {kServices, QStringLiteral("INSERT INTO tblServiceS (ServiceName) VALUES ('new')")}));
    window->btnOk_Click();
    // Equal rows show two things: the failed DELETE took nothing away, and the row 'new' was not
    // added beside the old ones.
    EXPECT_EQ(readRows(folder.currentDb(), QStringLiteral("tblServiceS")), before);
    EXPECT_EQ(status(), texts::Failure.toString());
}

TEST_F(RunTest, AnOldTableThatCannotBeOpenedLeavesTheCurrentOne)
{
    const QString old = oldDatabase(QStringLiteral("2.9.5"),
                                    {kServices, QStringLiteral("INSERT INTO tblServiceS (ServiceName) VALUES ('new')")});
    harness.select(*window, old);
    // The file goes away after the selection.
    ASSERT_TRUE(QFile::remove(old));
    // The old file is already gone here, but the box ticked at the selection stays ticked. The run
    // therefore starts and has to find out for itself that it cannot read the source, before it
    // empties the current table.
    const auto before = readRows(folder.currentDb(), QStringLiteral("tblServiceS"));
    window->btnOk_Click();
    EXPECT_EQ(readRows(folder.currentDb(), QStringLiteral("tblServiceS")), before);
    EXPECT_EQ(status(), texts::Failure.toString());
    // The failed opens are logged, the password never.
    const auto log = records();
    // Without at least one record the loop below would check nothing and still pass.
    ASSERT_FALSE(log.isEmpty());
    for (const LogRecord& r : log)
        EXPECT_FALSE(r.errDescription.contains(RovuDbPassword()) || r.errSource.contains(RovuDbPassword()));
}

TEST_F(RunTest, APathHoldingASemicolonStaysOneValue)
{
    // In a connection string a semicolon ends a value and starts the next key. Pasted in unquoted,
    // this name would cut the path short at "a" and set the password to x.
    const QString old = oldDatabase(QStringLiteral("2.9.5"),
                                    {kServices, QStringLiteral("INSERT INTO tblServiceS (ServiceName) VALUES ('semi')")},
                                    QStringLiteral("a;Jet OLEDB:DataBase Password=x;b.vdb"));
    harness.select(*window, old);
    // The ticked box shows that the selection, too, found the file under its full name and saw its
    // services table; the run then has to do the same.
    ASSERT_TRUE(window->chkServices->isChecked());
    window->btnOk_Click();
    EXPECT_EQ(status(), texts::Success.toString());
    const auto rows = readRows(folder.currentDb(), QStringLiteral("tblServiceS"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("ServiceName")).toString(), QStringLiteral("semi"));
}

TEST_F(RunTest, AnUncheckedBoxLeavesItsTableAlone)
{
    const auto before = readRows(folder.currentDb(), QStringLiteral("tblServiceS"));
    harness.select(*window,
                   oldDatabase(QStringLiteral("2.9.5"),
                               {kServices, QStringLiteral("INSERT INTO tblServiceS (ServiceName) VALUES ('new')"),
                                QStringLiteral("CREATE TABLE tblWaitList (ID INTEGER PRIMARY KEY, wName TEXT)"),
                                QStringLiteral("INSERT INTO tblWaitList (wName) VALUES ('w')")}));
    // The box is cleared after the selection because choosing a file with a services table ticks
    // it.
    window->chkServices->setChecked(false);
    window->btnOk_Click();
    EXPECT_EQ(readRows(folder.currentDb(), QStringLiteral("tblServiceS")), before);
    // The waiting list did receive its row, so the run really copied tables, and the untouched
    // services are due to the cleared box.
    EXPECT_EQ(readRows(folder.currentDb(), QStringLiteral("tblWaitList")).size(), 1);
}

TEST_F(RunTest, ClosingDuringAPauseBetweenTablesEndsTheProgramThere)
{
    harness.select(*window,
                   oldDatabase(QStringLiteral("2.9.5"),
                               {kServices, QStringLiteral("INSERT INTO tblServiceS (ServiceName) VALUES ('new')"),
                                QStringLiteral("CREATE TABLE tblWaitList (ID INTEGER PRIMARY KEY, wName TEXT)"),
                                QStringLiteral("INSERT INTO tblWaitList (wName) VALUES ('w')")}));
    const auto waitBefore = readRows(folder.currentDb(), QStringLiteral("tblWaitList"));
    harness.onPause = [&](double) {
        // The harness counts a pause before it calls back, so a size of 2 means the window closes
        // during the second pause.
        if (harness.pauses.size() == 2)
            window->close();
    };
    window->btnOk_Click();
    EXPECT_TRUE(harness.ended);
    // No third pause follows, so the run stopped where the window was closed and did not go
    // through its remaining steps.
    EXPECT_EQ(harness.pauses.size(), 2u);
    // The services were copied before the second pause and stay copied, while the waiting list,
    // whose turn had not come, keeps its rows. Closing does not undo finished tables.
    EXPECT_EQ(readRows(folder.currentDb(), QStringLiteral("tblServiceS")).size(), 1);
    EXPECT_EQ(readRows(folder.currentDb(), QStringLiteral("tblWaitList")), waitBefore);
    EXPECT_FALSE(window->OldConnection);
}

// The old file replaced during a run, then chosen again: the second run reads the file now at
// the path, never the one the first run had open. The window's end leaves no handle behind.
TEST_F(RunTest, AnOldFileReplacedDuringARunIsReadAnewByTheNextRun)
{
    // Builds a services table whose rows are named by a prefix and a number, such as new0, new1
    // and new2. The old file gets two rows and the replacement three, so the row count alone tells
    // which file was read.
    const auto services = [](const char* name, int rows) {
        QStringList s{kServices};
        for (int i = 0; i < rows; ++i)
            s << QStringLiteral("INSERT INTO tblServiceS (ServiceName) VALUES ('%1%2')").arg(QLatin1String(name)).arg(i);
        return s;
    };
    // The first two ways put another file at the path, while the handle the run has open still
    // leads to the first file; hence 2 rows. The third changes the contents of the open file
    // itself; hence 3.
    const struct {
        const char* what;
        std::function<bool(const QString& path, const QString& replacement)> replace;
        qsizetype rowsOfTheRun;
    } cases[] = {
        {"moved over it",
         [](const QString& p, const QString& r) {
             // std::rename replaces an existing target in one step on POSIX systems, whereas
             // QFile::rename refuses when the target exists.
             return std::rename(QFile::encodeName(r).constData(), QFile::encodeName(p).constData()) == 0;
         },
         2},
        {"deleted and copied back",
         [](const QString& p, const QString& r) { return QFile::remove(p) && QFile::copy(r, p); }, 2},
        {"rewritten in place, size and time kept", rewriteInPlaceKeepingSizeAndTime, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString old = oldDatabase(QStringLiteral("2.9.5"), services("old", 2), QStringLiteral("P.vdb"));
        const QString replacement = oldDatabase(QStringLiteral("2.9.5"), services("new", 3), QStringLiteral("Q.vdb"));
        harness.select(*window, old);
        // The harness adds up pauses over all runs. Without clearing them, the test for the first
        // pause below would not hold in the second and third cases.
        harness.pauses.clear();
        bool replaced = false;
        harness.onPause = [&](double) {
            // The replacement happens in the first pause, when the old file is already open but
            // its services have not been read yet; the in-place case, with its 3 rows, depends on
            // this.
            if (harness.pauses.size() == 1)
                replaced = c.replace(old, replacement);
        };
        window->btnOk_Click();
        // The callback holds references to variables of this pass of the loop, so it must not
        // outlive them. It would also replace the file again during the second run.
        harness.onPause = nullptr;
        ASSERT_TRUE(replaced);
        // A file rewritten in place is still the file the run has open: the run reads what it holds now.
        ASSERT_EQ(readRows(folder.currentDb(), QStringLiteral("tblServiceS")).size(), c.rowsOfTheRun);
        // Every later open of the path reads the file now there, whichever kept handle it meets.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(readRows(old, QStringLiteral("tblServiceS")).size(), 3) << i;

        harness.select(*window, old);
        window->btnOk_Click();
        EXPECT_EQ(status(), texts::Success.toString());
        const auto rows = readRows(folder.currentDb(), QStringLiteral("tblServiceS"));
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0].value(QStringLiteral("ServiceName")).toString(), QStringLiteral("new0"));
        // Both names are used again in the next pass and must be free for new databases. After the
        // move the replacement no longer exists, and the failed removal does not matter.
        QFile::remove(old);
        QFile::remove(replacement);
    }
    // Some handles must be waiting in the pool at this point, or the count of zero after closing
    // would prove nothing.
    EXPECT_GT(platform::ado::idleConnectionCount(), 0);
    window->close();
    EXPECT_TRUE(harness.ended);
    EXPECT_EQ(platform::ado::idleConnectionCount(), 0);
}
