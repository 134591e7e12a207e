// The converter's demo job: the demo's old database chosen in the file dialog, then converted.
#include "DemoDrive.h"

#include "converter/core/frmMain.h"

#include "platform/forms/StatusBar.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using converter::frmMain;

QString statusText(frmMain* w)
{
    return w->StatusBar ? w->StatusBar->findPane(1001)->text() : QString();
}

QString oldDatabase()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/BackUp/VtxDB-old.vtxdbb");
}

void drive()
{
    demodrive::runSteps({
        {QStringLiteral("the converter's window"),
         [] {
             frmMain* w = demodrive::window<frmMain>();
             return w && w->isVisible();
         },
         [] {
             frmMain* w = demodrive::window<frmMain>();
             demodrive::say(QStringLiteral("Converter: choosing ") + oldDatabase());
             demodrive::queued([w] { QTest::mouseClick(w->btnSelectPath, Qt::LeftButton); });
         }},
        {QStringLiteral("the file dialog"),
         [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
         [] {
             auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
             dialog->selectFile(oldDatabase());
             static_cast<QDialog*>(dialog)->accept();  // as its Open button does
         }},
        {QStringLiteral("the chosen database's tables"),
         [] {
             frmMain* w = demodrive::window<frmMain>();
             return !w->txtBuPath->text().isEmpty() && QApplication::activeModalWidget() == nullptr;
         },
         [] {
             frmMain* w = demodrive::window<frmMain>();
             QStringList ticked;
             for (QCheckBox* box : w->findChildren<QCheckBox*>())
                 if (box->isChecked())
                     ticked << box->text();
             demodrive::say(QStringLiteral("Converter: tables ticked: ") + ticked.join(QStringLiteral("، ")));
             demodrive::say(QStringLiteral("Converter: pressing ") + w->btnOk->text());
             demodrive::queued([w] { QTest::mouseClick(w->btnOk, Qt::LeftButton); });
         }},
        {QStringLiteral("the end of the conversion"),
         [] {
             frmMain* w = demodrive::window<frmMain>();
             return w->btnOk->isEnabled() && !statusText(w).trimmed().isEmpty();
         },
         [] {
             frmMain* w = demodrive::window<frmMain>();
             demodrive::say(QStringLiteral("Converter: progress %1, status: %2")
                                .arg(w->ProgressPane ? w->ProgressPane->pos() : 0)
                                .arg(statusText(w).trimmed()));
             demodrive::screenshotAndClose(QStringLiteral("Converter"), w);
         }},
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
