// TimeCalc's demo job: a size and a speed typed into their boxes, the time read from the pane.
#include "DemoDrive.h"

#include "utilities/timecalc/frmDlSpeedCalc.h"

#include "platform/forms/StatusBar.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

using timecalc::frmDlSpeedCalc;

QString paneText(frmDlSpeedCalc* w)
{
    return w->StatusBar ? w->StatusBar->findPane(1001)->text() : QString();
}

void drive()
{
    demodrive::runSteps({
        {QStringLiteral("the TimeCalc window"), [] { return demodrive::onScreen(demodrive::window<frmDlSpeedCalc>()); },
         [] {
             frmDlSpeedCalc* w = demodrive::window<frmDlSpeedCalc>();
             w->activateWindow();
             w->txtSize->setFocus();
             // Typed as a user types: the size, Tab past its unit list to the speed box, the speed.
             QTest::keyClicks(w->txtSize, QStringLiteral("700"));
             QTest::keyClick(w->txtSize, Qt::Key_Tab);
             QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
             QTest::keyClicks(w->focusWidget(), QStringLiteral("56"));
         }},
        {QStringLiteral("the time in the status bar"),
         [] { return paneText(demodrive::window<frmDlSpeedCalc>()).endsWith(QStringLiteral(" ثانيه .")); },
         [] {
             frmDlSpeedCalc* w = demodrive::window<frmDlSpeedCalc>();
             demodrive::say(QStringLiteral("TimeCalc: %1 %2 at %3 %4 takes: %5")
                                .arg(w->txtSize->text(), w->cbSize->currentText(), w->txtSpeed->text(),
                                     w->cbSpeed->currentText(), paneText(w)));
             demodrive::screenshotAndClose(QStringLiteral("TimeCalc"), w);
         }},
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
