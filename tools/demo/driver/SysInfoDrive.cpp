// SysInfo's demo job where no system information program is named: its message box, read and
// answered with OK, after which SysInfo ends by itself.
#include "DemoDrive.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

namespace {

QMessageBox* messageBox()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

void drive()
{
    demodrive::runSteps({
        {QStringLiteral("SysInfo's message box"), [] { return demodrive::onScreen(messageBox()); },
         [] {
             QMessageBox* box = messageBox();
             demodrive::say(QStringLiteral("SysInfo: %1: %2").arg(box->windowTitle(), box->text()));
             demodrive::screenshotOf(box);
             demodrive::say(QStringLiteral("SysInfo: pressing OK"));
             QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
         }},
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
