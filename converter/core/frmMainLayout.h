#pragma once

#include "converter/core/frmMain.h"
#include "converter/core/frmMainTexts.h"

#include <QRect>
#include <QStringView>

#include <cstdint>

// The window's tables: its check boxes (their captions are texts), the probes of a selection and
// the steps of a run.
namespace converter::layout {

// Designed places in pixels at 96 dpi, from the top-left corner of the container.
inline constexpr QRect WindowClient(0, 0, 440, 322);
inline constexpr QRect gbox1(6, 6, 429, 247);
inline constexpr QRect lblCopyRight[4] = {{8, 14, 416, 20}, {8, 34, 416, 20}, {8, 54, 416, 20}, {8, 74, 416, 20}};
inline constexpr QRect lblUserInfo(332, 106, 92, 16);
inline constexpr QRect txtBUPathGhaleb(7, 106, 327, 22);
inline constexpr QRect btnSelectPath(6, 106, 20, 22);
inline constexpr QRect txtBuPath(28, 108, 303, 19);
inline constexpr QRect btnOk(364, 260, 72, 59);
inline constexpr QRect btnCancel(292, 260, 68, 59);
inline constexpr QRect lblDBVersion(8, 262, 246, 20);

// In tab order, which is also the order a selection sets them in.
struct Box {
    QCheckBox* frmMain::*box;
    const char* name;
    QStringView caption;  // one of texts::
    QRect place;
    bool frmMain::*flag;
};
inline const Box Boxes[8] = {
    {&frmMain::chkOperators, "chkOperators", texts::Operators, {356, 138, 67, 19}, &frmMain::HasUsersTable},
    {&frmMain::chkOperatorsActivity,
     "chkOperatorsActivity",
     texts::OperatorsActivity,
     {68, 138, 177, 19},
     &frmMain::HasUsersActivityTable},
    {&frmMain::chkStations, "chkStations", texts::Stations, {302, 166, 121, 19}, &frmMain::HasStationsTable},
    {&frmMain::chkStationsActivity,
     "chkStationsActivity",
     texts::StationsActivity,
     {82, 166, 163, 19},
     &frmMain::HasStationsActivityTable},
    {&frmMain::chkServices, "chkServices", texts::Services, {306, 194, 117, 19}, &frmMain::HasServicesTable},
    {&frmMain::chkServicesSale, "chkServicesSale", texts::ServicesSale, {50, 194, 195, 19}, &frmMain::HasServicesSelTable},
    {&frmMain::chkGuestUsers, "chkGuestUsers", texts::GuestUsers, {368, 222, 55, 19}, &frmMain::HasGuestUsersTable},
    {&frmMain::chkWaitList, "chkWaitList", texts::WaitList, {156, 222, 89, 19}, &frmMain::HasWaitListTable},
};

// The tables a selection probes, in order.
struct Probe {
    QStringView table;
    bool frmMain::*flag;
};
inline const Probe Probes[10] = {
    {u"tblAppInfo", &frmMain::HasAppInfoTable},
    {u"tblGuestUsers", &frmMain::HasGuestUsersTable},
    {u"tblServiceS", &frmMain::HasServicesTable},
    {u"tblServicesSel", &frmMain::HasServicesSelTable},
    {u"tblStations", &frmMain::HasStationsTable},
    {u"tblStationsActivity", &frmMain::HasStationsActivityTable},
    {u"tblUserCredit", &frmMain::HasUserCreditTable},
    {u"tblUsers", &frmMain::HasUsersTable},
    {u"tblUsersActivity", &frmMain::HasUsersActivityTable},
    {u"tblWaitList", &frmMain::HasWaitListTable},
};

// The run's boxed steps, in order; the user credit table follows them in every run.
struct RunStep {
    QCheckBox* frmMain::*box;
    bool (frmMain::*convert)();
    std::uint8_t progress;
    double pauseChecked;
    double pauseUnchecked;
};
inline const RunStep RunSteps[8] = {
    {&frmMain::chkGuestUsers, &frmMain::RecoverGuestUsersTable, 25, 0.3, 0.3},
    {&frmMain::chkServices, &frmMain::RecoverServicesTable, 35, 0.3, 0.3},
    {&frmMain::chkServicesSale, &frmMain::RecoverSaledServicesTable, 60, 0.5, 0.3},
    {&frmMain::chkStations, &frmMain::RecoverStationsTable, 70, 0.3, 0.2},
    {&frmMain::chkStationsActivity, &frmMain::RecoverStationActivityTable, 85, 0.3, 0.2},
    {&frmMain::chkOperators, &frmMain::RecoverOperatorsTable, 90, 0.5, 0.3},
    {&frmMain::chkOperatorsActivity, &frmMain::RecoverOperatorsActivityTable, 95, 0.3, 0.3},
    {&frmMain::chkWaitList, &frmMain::RecoverWaitTable, 99, 0.6, 0.3},
};

}  // namespace converter::layout
