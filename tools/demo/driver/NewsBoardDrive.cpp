// NewsBoard's demo job: the news list as the first refresh loads it.
#include "DemoDrive.h"

#include "agents/newsboard/StringGrid.h"
#include "agents/newsboard/frmMain.h"
#include "agents/newsboard/frmMainTexts.h"

#include <QLabel>

namespace {

using newsboard::frmMain;

QString statusText(frmMain* w)
{
    return w->StatusPanel ? w->StatusPanel->text().trimmed() : QString();
}

void drive()
{
    demodrive::runSteps({
        {QStringLiteral("the news list"),
         [] {
             frmMain* w = demodrive::window<frmMain>();
             if (!demodrive::onScreen(w))
                 return false;
             // Loaded: rows in an enabled list, or a failure in the status line; the status line
             // also asks the user to wait while the list loads.
             const QString status = statusText(w);
             if (status == newsboard::texts::PleaseWait)
                 return false;
             return (w->GW->isEnabled() && w->GW->rowCountWithHeader() > 2) || !status.isEmpty();
         },
         [] {
             frmMain* w = demodrive::window<frmMain>();
             newsboard::StringGrid* gw = w->GW;
             for (int row = 1; row < gw->rowCountWithHeader(); ++row)
                 demodrive::say(
                     QStringLiteral("NewsBoard: %1. %2 (%3) %4")
                         .arg(gw->cell(1, row), gw->cell(2, row).trimmed(), gw->cell(3, row), gw->cell(4, row)));
             if (!statusText(w).isEmpty())
                 demodrive::say(QStringLiteral("NewsBoard: status: ") + statusText(w));
             demodrive::screenshotAndClose(QStringLiteral("NewsBoard"), w);
         }},
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
