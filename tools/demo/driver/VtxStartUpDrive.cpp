// VtxStartUp's demo job is its own: the countdown to its end. The screenshot is taken at its
// last second; the program then starts the server and ends by itself.
#include "DemoDrive.h"

#include "utilities/vtxstartup/frmMain.h"

#include <QLabel>
#include <QTest>

namespace {

using vtxstartup::frmMain;

void drive()
{
    demodrive::runSteps(
        {
            {QStringLiteral("the strip"), [] { return demodrive::window<frmMain>() != nullptr; },
             [] { demodrive::say(QStringLiteral("VtxStartUp: ") + demodrive::window<frmMain>()->lbl1->text()); }},
            {QStringLiteral("the countdown's last second"),
             [] { return demodrive::window<frmMain>()->lbl1->text().endsWith(QStringLiteral(" 1 Seconds")); },
             [] {
                 demodrive::say(QStringLiteral("VtxStartUp: ") + demodrive::window<frmMain>()->lbl1->text());
                 // Painted before the picture is taken; the last tick is most of a second away.
                 QTest::qWait(300);
                 demodrive::screenshot();
             }},
        },
        45000);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
