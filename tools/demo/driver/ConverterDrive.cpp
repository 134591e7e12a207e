// The converter's demo job: the demo's old database chosen in the file dialog, then converted.
#include "DemoDrive.h"

#include "converter/core/frmMain.h"

#include "platform/forms/StatusBar.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using converter::frmMain;
using demodrive::onScreen;

QString statusText(frmMain* w)
{
    return w->StatusBar ? w->StatusBar->findPane(1001)->text() : QString();
}

QFileDialog* fileDialog()
{
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

QLineEdit* fileNameBox()
{
    QFileDialog* dialog = fileDialog();
    return dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
}

QPushButton* openButton()
{
    QFileDialog* dialog = fileDialog();
    auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")) : nullptr;
    return buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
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
             return onScreen(w);
         },
         [] {
             frmMain* w = demodrive::window<frmMain>();
             demodrive::say(QStringLiteral("Converter: choosing ") + oldDatabase());
             demodrive::queued([w] { QTest::mouseClick(w->btnSelectPath, Qt::LeftButton); });
         }},
        // As a user does: the path typed into the dialog's file-name box, then its Open button.
        // (Choosing the file through the dialog's own calls is left undone once that box has
        // the keyboard focus, which it gets soon after the dialog shows.)
        {QStringLiteral("the file dialog"), [] { return onScreen(fileDialog()) && fileNameBox() && openButton(); },
         [] { fileNameBox()->setText(oldDatabase()); }},
        {QStringLiteral("the file dialog's Open button for the chosen name"),
         [] { return fileDialog() && !fileNameBox()->text().isEmpty() && openButton()->isEnabled(); },
         [] { QTest::mouseClick(openButton(), Qt::LeftButton); }},
        {QStringLiteral("the file dialog to close on the chosen database's tables"),
         [] {
             frmMain* w = demodrive::window<frmMain>();
             // The tables are probed after the dialog has closed, with the button disabled.
             return fileDialog() == nullptr && QApplication::activeModalWidget() == nullptr &&
                    !w->txtBuPath->text().isEmpty() && w->btnSelectPath->isEnabled();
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
