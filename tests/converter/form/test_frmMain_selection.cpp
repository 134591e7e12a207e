// Choosing the old database: the dialog, the probes and the boxes they set.
#include "ConverterFixture.h"

#include "converter/core/frmMainLayout.h"
#include "converter/core/frmMainTexts.h"

#include "platform/forms/CommonDialog.h"
#include "platform/forms/StatusBar.h"
#include "platform/win/Beep.h"
#include "support/LogReader.h"
#include "tools/SampleDatabase.h"

#include <QFile>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace converter;
using namespace testsupport;

namespace {

QStringList tables(std::initializer_list<const char*> names)
{
    QStringList statements;
    for (const char* n : names)
        statements << QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY, Note TEXT)").arg(QLatin1String(n));
    return statements;
}

class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override { window = harness.makeWindow(); }

    std::vector<bool> checkedBoxes() const
    {
        std::vector<bool> out;
        // row.box is a pointer to a member of frmMain, so it has to be bound to this window before
        // the check box behind it can be asked.
        for (const layout::Box& row : layout::Boxes)
            out.push_back(((*window).*row.box)->isChecked());
        return out;
    }
    // Read apart from the checked states, since a box can be enabled and yet cleared by hand.
    std::vector<bool> enabledBoxes() const
    {
        std::vector<bool> out;
        for (const layout::Box& row : layout::Boxes)
            out.push_back(((*window).*row.box)->isEnabled());
        return out;
    }

    // The harness is built from the folder, so the folder must be declared first. The window comes
    // last and so is destroyed first, while both still exist.
    ConverterFolder folder;
    ConverterHarness harness{folder};
    std::unique_ptr<frmMain> window;
};

}  // namespace

TEST_F(SelectionTest, ExactlyTheBoxesOfThePresentTablesEndEnabledAndChecked)
{
    const QString old = folder.backup(QStringLiteral("some.vdb"));
    // Box order: operators, operators' activity, stations, station activity, services, sold services,
    // guests, waiting list.
    makeDatabase(old, tables({"tblUsers", "tblStationsActivity", "tblGuestUsers", "tblUserCredit"}));
    harness.select(*window, old);

    // tblUsers sets position 0, tblStationsActivity position 3 and tblGuestUsers position 6.
    // tblUserCredit has no box and shows in its flag alone.
    const std::vector<bool> expected{true, false, false, true, false, false, true, false};
    EXPECT_EQ(checkedBoxes(), expected);
    EXPECT_EQ(enabledBoxes(), expected);
    EXPECT_EQ(window->txtBuPath->text(), old);
    EXPECT_TRUE(window->HasUserCreditTable);
    EXPECT_FALSE(window->HasAppInfoTable);
    EXPECT_TRUE(window->btnSelectPath->isEnabled());
    EXPECT_TRUE(window->StatusBar->findPane(1001)->text().isEmpty());
}

TEST_F(SelectionTest, TheDialogOpensInTheBackUpFolderWithTheDesignedFilterAndTitle)
{
    // The answer has to be set before the click that opens the dialog. An empty one cancels it,
    // yet the request is still recorded for the checks below.
    platform::CommonDialog::setNextAnswer(QString());
    window->btnSelectPath_Click();
    const auto& request = platform::CommonDialog::lastRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->initDir, folder.appFolder() + QStringLiteral("BackUp/"));
    EXPECT_EQ(request->filter, texts::DialogFilter.toString());
    EXPECT_EQ(request->title, texts::DialogTitle.toString());
    // The two leading spaces belong to the title, so trimming the text would break this.
    EXPECT_TRUE(request->title.startsWith(QStringLiteral("  ")));
    EXPECT_TRUE(request->fileName.isEmpty());
    EXPECT_EQ(request->owner, window.get());
    // In the Qt form the patterns stand in the last brackets, parted by a space; the brackets with
    // the semicolon remain part of the label.
    EXPECT_EQ(platform::qtFilterFromControlFilter(request->filter),
              QStringLiteral("Drevik Dadir Rovu DB [BackUp] File (*.vdb;*.vtxdbb) (*.vdb *.vtxdbb)"));
}

TEST_F(SelectionTest, ACancelledDialogKeepsPathFlagsAndBoxes)
{
    const QString old = folder.backup(QStringLiteral("old.vdb"));
    makeDatabase(old, tables({"tblServiceS", "tblWaitList"}));
    harness.select(*window, old);
    // Clearing a box by hand makes the state differ from what probing old.vdb gives. A cancel that
    // probed the file again would tick it and fail the comparison.
    window->chkServices->setChecked(false);
    const auto checked = checkedBoxes();

    harness.select(*window, QString());
    EXPECT_EQ(window->txtBuPath->text(), old);
    EXPECT_EQ(checkedBoxes(), checked);
    EXPECT_TRUE(window->HasServicesTable);
    EXPECT_TRUE(window->btnSelectPath->isEnabled());
    EXPECT_TRUE(window->StatusBar->findPane(1001)->text().isEmpty());
}

TEST_F(SelectionTest, ASecondFileSetsEveryBoxAgain)
{
    const QString first = folder.backup(QStringLiteral("first.vdb"));
    const QString second = folder.backup(QStringLiteral("second.vtxdbb"));
    makeDatabase(first, tables({"tblServiceS", "tblWaitList"}));
    makeDatabase(second, tables({"tblServiceS", "tblStations"}));
    harness.select(*window, first);
    // The second file has tblServiceS too, so the box must come back ticked: a choice made by hand
    // for one file does not carry over to the next.
    window->chkServices->setChecked(false);
    harness.select(*window, second);
    EXPECT_TRUE(window->chkServices->isChecked());
    EXPECT_TRUE(window->chkStations->isChecked());
    // tblWaitList is in the first file alone, so its box has to be both cleared and disabled
    // again.
    EXPECT_FALSE(window->chkWaitList->isChecked());
    EXPECT_FALSE(window->chkWaitList->isEnabled());
}

TEST_F(SelectionTest, AFileThatIsNoCafeDatabaseIsSaidSoWithOneRecordAndEveryBoxDisabled)
{
    // make receives the full path and puts the unusable file there; for the missing file it does
    // nothing.
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"missing.vdb", [](const QString&) {}},
        {"not-a-database.vdb",
         [](const QString& p) {
             QFile f(p);
             // A failed ASSERT leaves just this lambda, not the test, so the loop would still go
             // on to select the path.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("this is no database");
         }},
        {"other-password.vdb",
         [](const QString& p) {
             // A well-formed database, but locked with a password of its own.
             platform::ado::CreateDatabase(
                 QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Jet OLEDB:DataBase Password=other")
                     .arg(p));
         }},
        {"damaged.vdb",
         [](const QString& p) {
             sampledb::createSampleDatabase(p, sampledb::SampleOptions{});
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Bytes 200 to 799 are overwritten and the first 200 stay, so the file still begins
             // like a real database.
             f.seek(200);
             f.write(QByteArray(600, '\x5a'));
         }},
    };
    // A readable file first, so that each case shows it replaces the boxes and the status.
    const QString good = folder.backup(QStringLiteral("good.vdb"));
    sampledb::createSampleDatabase(good, sampledb::SampleOptions{});
    for (const Case& c : cases) {
        harness.select(*window, good);
        ASSERT_TRUE(window->chkServices->isEnabled());
        // With the log removed, the count of one record below belongs to this case and not to an
        // earlier one.
        QFile::remove(folder.logFile());
        // Beeps add up over the cases, so the check is made against the count before this one.
        const std::size_t beeps = harness.beeps.kinds.size();

        const QString path = folder.backup(QLatin1String(c.name));
        c.make(path);
        harness.select(*window, path);
        EXPECT_EQ(checkedBoxes(), std::vector<bool>(8, false)) << c.name;
        EXPECT_EQ(enabledBoxes(), std::vector<bool>(8, false)) << c.name;
        // The path is shown although the file was refused.
        EXPECT_EQ(window->txtBuPath->text(), path) << c.name;
        EXPECT_TRUE(window->btnSelectPath->isEnabled()) << c.name;
        EXPECT_EQ(window->StatusBar->findPane(1001)->text(), texts::OldNotReadable.toString()) << c.name;
        // Must stop the test on failure, because back() on an empty list is undefined; the record
        // count below guards records[0] likewise.
        ASSERT_EQ(harness.beeps.kinds.size(), beeps + 1) << c.name;
        EXPECT_EQ(harness.beeps.kinds.back(), platform::MB_ICONERROR) << c.name;
        const auto records = readErrorLog(folder.logFile());
        ASSERT_EQ(records.size(), 1) << c.name;
        EXPECT_EQ(records[0].subFunc, QStringLiteral("btnSelectPath_Click")) << c.name;
    }
}
