// VtxStartUp's demo job is its own: the countdown to its end. The screenshot is taken at its
// last second; the program then starts the server and ends by itself.
#include "DemoDrive.h"

#include "utilities/vtxstartup/frmMain.h"

#include <QLabel>

namespace {

using vtxstartup::frmMain;

void drive()
{
    demodrive::runSteps(
        {
            {QStringLiteral("the strip"), [] { return demodrive::onScreen(demodrive::window<frmMain>()); },
             [] { demodrive::say(QStringLiteral("VtxStartUp: ") + demodrive::window<frmMain>()->lbl1->text()); }},
            {QStringLiteral("the countdown's last second"),
             [] {
                 frmMain* w = demodrive::window<frmMain>();
                 return w && w->lbl1->text().endsWith(QStringLiteral(" 1 Seconds"));
             },
             [] {
                 frmMain* w = demodrive::window<frmMain>();
                 demodrive::say(QStringLiteral("VtxStartUp: ") + w->lbl1->text());
                 demodrive::screenshotOf(w);
             }},
        },
        45000);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
