// The checks of the Convert button and the conversion run.
#include "converter/core/frmMain.h"

#include "converter/core/AppVersion.h"
#include "converter/core/CloseIfOpen.h"
#include "converter/core/RovuDatabase.h"
#include "converter/core/ShamsiDate.h"
#include "converter/core/frmMainLayout.h"
#include "converter/core/frmMainTexts.h"

#include "common/Trap.h"
#include "common/Trim.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/win/Beep.h"
#include "platform/win/Paths.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

namespace converter {

using namespace platform::ado;

namespace {

const QString kCurrentDbName = QStringLiteral("VtxDB.vdb");
const QString kAppInfoQuery = QStringLiteral("SELECT * FROM tblAppInfo");

// The same path, or another name of the same file (a hard link).
bool sameFile(const QString& a, const QString& b)
{
    // canonicalFilePath resolves symbolic links and relative parts and is empty for a file that
    // does not exist. The test for empty keeps two missing files from counting as the same one.
    const QString ca = QFileInfo(a).canonicalFilePath();
    if (!ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath())
        return true;
    // Hard links have different canonical paths but share device and inode. Both numbers are
    // compared because an inode is unique only within its device; if either stat fails, the answer
    // is false.
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

// The common end of a failed check. A null focusTo leaves the focus where it is, for refusals that
// the path box cannot cure.
void frmMain::refuse(const QString& text, QWidget* focusTo)
{
    setStatusText(text, true);
    MakeMsgBeep(platform::MB_ICONERROR);
    if (focusTo)
        focusTo->setFocus(Qt::OtherFocusReason);
}

// The checks run in order and the first failure ends the click, so sameFile is reached only with a
// path entered and the current database present. Each condition is phrased so that true means
// passed.
void frmMain::btnOk_Click()
{
    common::Trap trap(QStringLiteral("btnOk_Click"), texts::ClassLabel.toString());
    setStatusText(QString(), false);

    // A check that cannot be evaluated counts as failed.
    if (!trap.test([&] { return !m_services.serverIsRunning(); }))
        return refuse(texts::ServerRunning.toString(), txtBuPath);
    if (!trap.test([&] { return !common::trimBlanks(txtBuPath->text()).isEmpty(); }))
        return refuse(texts::NoOldDatabase.toString(), txtBuPath);
    // The name is appended without a separator, so CurrentDbFolder has to end with one.
    const QString currentDb = CurrentDbFolder + kCurrentDbName;
    if (!trap.test([&] { return platform::fileExists(currentDb); }))
        return refuse(texts::NoCurrentDatabase.toString(), nullptr);
    // Converting the current database into itself would empty every chosen table.
    if (!trap.test([&] { return !sameFile(txtBuPath->text(), currentDb); }))
        return refuse(texts::OldIsCurrent.toString(), txtBuPath);
    // The user credit table has no check box and does not count as a choice, although each run
    // that gets past the boxed steps converts it.
    if (!trap.test([&] {
            for (const layout::Box& row : layout::Boxes)
                if ((this->*row.box)->isChecked())
                    return true;
            return false;
        }))
        return refuse(texts::NoTableChosen.toString(), nullptr);
    ConvertDB();
}

// The window can be closed during this wait, so a caller that goes on afterwards must look at
// m_unloaded first.
void frmMain::pause(double seconds)
{
    m_services.waitSeconds(seconds);
}

// Handed to CopyTable as its pause; false tells the copy that a close is waiting.
bool frmMain::pauseInTable(double seconds)
{
    m_services.waitSeconds(seconds);
    return !m_closePending;
}

// Takes the time stamps, opens both databases, compares their versions, then runs the checked
// steps and the user credit table. Success is reported only if each converter that was called
// answered true; unchecked tables do not count against it.
void frmMain::ConvertDB()
{
    common::Trap trap(QStringLiteral("ConvertDB"), texts::ClassLabel.toString());
    // Disabling the Convert button keeps a second run from starting during the waits of this one.
    // The window's own close stays available and is handled by closeEvent.
    auto setIdle = [&](bool idle) {
        btnOk->setEnabled(idle);
        btnCancel->setEnabled(idle);
        gbox1->setEnabled(idle);
    };
    auto closeAll = [&] {
        closeIfOpen(trap, OldRecordset.get());
        closeIfOpen(trap, NewRecordset.get());
        closeIfOpen(trap, OldConnection.get());
        closeIfOpen(trap, NewConnection.get());
    };
    auto releaseAll = [&] {
        closeAll();
        releaseDatabaseObjects();
    };

    setIdle(false);
    lblDBVersion->hide();

    trap.step([&] { Stamps.TodayShamsi = ShamsiDate::TodayDate(1, *m_services.clock); });
    trap.step([&] {
        // Read once so that the three parts belong to the same moment. They are not padded:
        // 09:05:03 becomes "9:5:3".
        const QTime now = m_services.clock->now().time();
        Stamps.TimeNowText = QStringLiteral("%1:%2:%3").arg(now.hour()).arg(now.minute()).arg(now.second());
    });
    // Needs TodayShamsi from the step above: 1394/10/05 gives 1394/11/05. A date that cannot be
    // converted comes back unchanged.
    trap.step([&] { Stamps.MonthLaterShamsi = ShamsiDate::AddShamsiDays(Stamps.TodayShamsi, 30); });
    // Zero stands for an unknown version; without the reset, numbers from an earlier run could
    // decide this one.
    OldDbVersion = 0;
    CurrentDbVersion = 0;
    m_madeUserCodes.clear();

    const QString oldPath = txtBuPath->text();
    // When the table is absent the flag may keep an older value, which does no harm because it is
    // only used together with HasAppInfoTable.
    if (HasAppInfoTable)
        HasAppVerColumn = FieldExists(oldPath, QStringLiteral("tblAppInfo"), QStringLiteral("AppVer"));

    // On a first run these pointers are still null, so closeIfOpen has to accept null.
    closeAll();
    if (!OldConnection)
        OldConnection = std::make_unique<Connection>();
    if (!NewConnection)
        NewConnection = std::make_unique<Connection>();
    if (!OldRecordset)
        OldRecordset = std::make_unique<Recordset>();
    if (!NewRecordset)
        NewRecordset = std::make_unique<Recordset>();

    trap.step([&] {
        OldConnection->ConnectionString = RovuConnectionText(oldPath);
        OldConnection->Open(QString(), QString(), QString(), adConnectUnspecified);
    });
    trap.step([&] {
        NewConnection->ConnectionString = RovuConnectionText(CurrentDbFolder + kCurrentDbName);
        NewConnection->Open(QString(), QString(), QString(), adConnectUnspecified);
    });

    if (HasAppInfoTable && HasAppVerColumn) {
        // With no row, or a null AppVer, the version stays 0. The label shows the text as it was
        // read, not the number made from it. The recordset is closed at the end so that the table
        // converters can open it again.
        auto readVersion = [&](Recordset& rs, Connection& connection, std::int16_t& version, bool showLabel) {
            trap.step([&] { rs.Open(kAppInfoQuery, connection, adOpenKeyset, adLockReadOnly, adCmdUnspecified); });
            if (trap.testOrPass(
                    [&] { return rs.RecordCount() >= 1 && !rs.fields()(QStringLiteral("AppVer")).Value().isNull(); })) {
                QString text;
                const bool read = trap.step([&] { text = rs.fields()(QStringLiteral("AppVer")).Value().toString(); });
                trap.step([&] { version = VersionNumber(text); });
                if (showLabel && read) {
                    lblDBVersion->setText(texts::VersionPrefix.toString() + text);
                    lblDBVersion->show();
                }
            }
            closeIfOpen(trap, &rs);
        };
        readVersion(*OldRecordset, *OldConnection, OldDbVersion, true);
        // Without a known old version there is nothing to compare, so the current database is not
        // asked.
        if (OldDbVersion > 0)
            readVersion(*NewRecordset, *NewConnection, CurrentDbVersion, false);
        // Refuses only when both versions are known: old 12 against current 10 stops here, before
        // any table is touched, while a current version of 0 lets the run go on.
        if (CurrentDbVersion > 0 && CurrentDbVersion < OldDbVersion) {
            setStatusText(texts::OldIsNewer.toString(), true);
            MakeMsgBeep(platform::MB_ICONERROR);
            releaseAll();
            setIdle(true);
            return;
        }
    }

    bool allConverted = true;
    for (const layout::RunStep& step : layout::RunSteps) {
        const bool checked = (this->*step.box)->isChecked();
        if (checked) {
            // The converter stands left of && so that it runs even after an earlier table failed;
            // the other way round, one failure would skip the remaining tables.
            allConverted = (this->*step.convert)() && allConverted;
            if (m_closePending) {
                Form_Unload();
                return;
            }
        }
        // Skipped steps move the bar too, so it passes the same marks whichever boxes are checked.
        setProgressValue(step.progress);
        pause(checked ? step.pauseChecked : step.pauseUnchecked);
        // closeEvent has already released the connections in this case; another converter would be
        // handed null pointers.
        if (m_unloaded)
            return;
    }
    allConverted = RecoverUserCridtTable() && allConverted;

    releaseAll();
    setIdle(true);
    setProgressValue(100);
    if (allConverted) {
        setStatusText(texts::Success.toString(), true);
        MakeMsgBeep(platform::MB_ICONINFORMATION);
    } else {
        setStatusText(texts::Failure.toString(), true);
        MakeMsgBeep(platform::MB_ICONERROR);
    }
}

// Gathers the window's shared state for one table and lets CopyTable do the work. Recordsets are
// passed by the address of their owning pointers, so one replaced during the copy still belongs to
// the window.
bool frmMain::recoverTable(const TableSpec& spec, bool tableFlag)
{
    CopyContext ctx;
    ctx.oldConnection = OldConnection.get();
    ctx.newConnection = NewConnection.get();
    ctx.oldRecordset = &OldRecordset;
    ctx.newRecordset = &NewRecordset;
    ctx.rowIndex = &RowIndex;
    ctx.oldPath = [this] { return txtBuPath->text(); };
    ctx.stamps = &Stamps;
    ctx.clock = m_services.clock;
    ctx.guestPassword = DefaultGuestPassword();
    ctx.pause = [this](double seconds) { return pauseInTable(seconds); };
    ctx.madeUserCodes = &m_madeUserCodes;
    // Set around the copy alone; this is what makes closeEvent put a close off.
    m_inTable = true;
    // The first use of a table creates an empty flag list, which is kept for later runs. The map
    // key is only a view, so the table name's text must outlive the map.
    const bool converted = CopyTable(spec, tableFlag, ColumnFlags[spec.table], ctx);
    m_inTable = false;
    return converted;
}

// This and the methods below pair a table's description with the flag found for it at selection.
// They take no arguments so that RunSteps can hold them as member pointers of one type.
bool frmMain::RecoverGuestUsersTable()
{
    return recoverTable(kGuestUsersTable, HasGuestUsersTable);
}
bool frmMain::RecoverServicesTable()
{
    return recoverTable(kServicesTable, HasServicesTable);
}
bool frmMain::RecoverSaledServicesTable()
{
    return recoverTable(kSaledServicesTable, HasServicesSelTable);
}
bool frmMain::RecoverStationsTable()
{
    return recoverTable(kStationsTable, HasStationsTable);
}
bool frmMain::RecoverStationActivityTable()
{
    return recoverTable(kStationActivityTable, HasStationsActivityTable);
}
bool frmMain::RecoverOperatorsTable()
{
    return recoverTable(kOperatorsTable, HasUsersTable);
}
bool frmMain::RecoverOperatorsActivityTable()
{
    return recoverTable(kOperatorsActivityTable, HasUsersActivityTable);
}
bool frmMain::RecoverWaitTable()
{
    return recoverTable(kWaitTable, HasWaitListTable);
}
// Not in RunSteps, as no check box belongs to it; ConvertDB calls it directly after the boxed
// steps.
bool frmMain::RecoverUserCridtTable()
{
    return recoverTable(kUserCridtTable, HasUserCreditTable);
}

}  // namespace converter
