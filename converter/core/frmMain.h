#pragma once

#include "converter/tables/ConverterTable.h"
#include "converter/tables/TableCopy.h"

#include "platform/forms/CommonDialog.h"
#include "platform/forms/Skin.h"
#include "platform/win/Beep.h"
#include "platform/win/Clock.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace platform {
class InstanceLock;
class ProgressPane;
class StatusBar;
namespace ado {
class Connection;
class Recordset;
}  // namespace ado
}  // namespace platform

namespace converter {

// What the window needs from outside, passed in so tests can stand in for each.
struct frmMainServices {
    const platform::Clock* clock = &platform::systemClock();
    platform::BeepSink* beeps = &platform::systemBeeps();
    std::function<bool()> serverIsRunning;            // default: CheckServerIsRun
    std::function<void(double seconds)> waitSeconds;  // default: WaitSeconds on the clock
    std::function<void()> endProgram;                 // ends the process at once
    std::function<bool()> anotherCopyRunning;         // default: the converter's instance lock
    QString appFolder;                                // default: appPath()
    int statusClearMs = 6000;
};

// The converter's only window. It holds the whole converter: its handlers, the run and the
// table converters, which share the form-level state below.
class frmMain : public QWidget {
    Q_OBJECT
public:
    explicit frmMain(frmMainServices services = {}, QWidget* parent = nullptr);
    ~frmMain() override;

    // Controls.
    QGroupBox* gbox1 = nullptr;
    QLabel* lblCopyRight[4] = {};
    QLabel* lblUserInfo = nullptr;
    QLineEdit* txtBUPathGhaleb = nullptr;
    QPushButton* btnSelectPath = nullptr;
    QLineEdit* txtBuPath = nullptr;
    QCheckBox* chkOperators = nullptr;
    QCheckBox* chkOperatorsActivity = nullptr;
    QCheckBox* chkStations = nullptr;
    QCheckBox* chkStationsActivity = nullptr;
    QCheckBox* chkServices = nullptr;
    QCheckBox* chkServicesSale = nullptr;
    QCheckBox* chkGuestUsers = nullptr;
    QCheckBox* chkWaitList = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblDBVersion = nullptr;
    QTimer* tmrStatus = nullptr;
    platform::SkinFramework SkinFramework1;
    platform::SkinFramework CommandBarsStyle;
    int CommandBarsTheme = 0;
    platform::CommonDialog CDLG;
    platform::StatusBar* StatusBar = nullptr;
    platform::ProgressPane* ProgressPane = nullptr;

    // Handlers.
    void btnCancel_Click();
    void btnOk_Click();
    void btnSelectPath_Click();
    void Form_Load();
    void Form_Unload();
    void tmrStatus_Timer();
    void txtBUPathGhaleb_GotFocus();

    // The run and the table converters; each converter answers whether its table was converted.
    void ConvertDB();
    bool RecoverGuestUsersTable();
    bool RecoverUserCridtTable();
    bool RecoverServicesTable();
    bool RecoverSaledServicesTable();
    bool RecoverStationsTable();
    bool RecoverStationActivityTable();
    bool RecoverOperatorsTable();
    bool RecoverOperatorsActivityTable();
    bool RecoverWaitTable();

    // Status bar and beeps.
    void CreateStatusBar();
    void setStatusText(const QString& text, bool autoClear);
    void setProgressValue(std::uint8_t value);
    void MakeMsgBeep(std::uint32_t kind);

    // Form-level state.
    QString appFolder;
    QString CurrentDbFolder;
    std::unique_ptr<platform::ado::Connection> OldConnection;
    std::unique_ptr<platform::ado::Connection> NewConnection;
    std::unique_ptr<platform::ado::Recordset> OldRecordset;
    std::unique_ptr<platform::ado::Recordset> NewRecordset;
    bool HasAppInfoTable = false;
    bool HasAppVerColumn = false;
    bool HasGuestUsersTable = false;
    bool HasServicesTable = false;
    bool HasServicesSelTable = false;
    bool HasStationsTable = false;
    bool HasStationsActivityTable = false;
    bool HasUserCreditTable = false;
    bool HasUsersTable = false;
    bool HasUsersActivityTable = false;
    bool HasWaitListTable = false;
    std::map<QStringView, std::vector<bool>> ColumnFlags;  // each converter's Has<Column>Column, by table
    double RowIndex = 0;
    RunStamps Stamps;  // TodayShamsi, MonthLaterShamsi, TimeNowText
    std::int16_t OldDbVersion = 0;
    std::int16_t CurrentDbVersion = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    bool recoverTable(const TableSpec& spec, bool tableFlag);
    bool pauseInTable(double seconds);
    void pause(double seconds);
    void releaseDatabaseObjects();
    void refuse(const QString& text, QWidget* focusTo);

    frmMainServices m_services;
    std::unique_ptr<platform::InstanceLock> m_instanceLock;
    QSet<QString> m_madeUserCodes;
    bool m_inTable = false;  // a close now waits until the table is finished or stopped
    bool m_closePending = false;
    bool m_unloaded = false;
};

}  // namespace converter
