// Choosing the old database and probing which of the known tables it holds.
#include "converter/core/frmMain.h"

#include "converter/core/RovuDatabase.h"
#include "converter/core/frmMainLayout.h"
#include "converter/core/frmMainTexts.h"

#include "common/Trap.h"
#include "platform/ado/Connection.h"
#include "platform/win/Beep.h"
#include "platform/win/Paths.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace converter {

void frmMain::btnSelectPath_Click()
{
    common::Trap trap(QStringLiteral("btnSelectPath_Click"), texts::ClassLabel.toString());
    // The button is never left disabled, whatever fails.
    trap.setBeforeRecord([this] { btnSelectPath->setEnabled(true); });

    btnSelectPath->setEnabled(false);
    trap.step([&] {
        CDLG.fileName = QString();
        CDLG.initDir = appFolder + QStringLiteral("BackUp") + platform::PathSeparator;
        CDLG.filter = texts::DialogFilter.toString();
        CDLG.dialogTitle = texts::DialogTitle.toString();
        CDLG.showOpen();
    });
    if (trap.testOrPass([&] { return !CDLG.fileName.isEmpty(); })) {
        trap.step([&] {
            txtBuPath->setText(CDLG.fileName);
            setStatusText(texts::PleaseWait.toString(), false);
        });
        // One open tells a file that is no cafe database from one that lacks the tables, and
        // costs one record instead of a failed probe for every table.
        const bool readable = trap.step([&] {
            platform::ado::Connection connection;
            connection.Open(RovuConnectionText(txtBuPath->text()));
            connection.Close();
        });
        for (const layout::Probe& probe : layout::Probes)
            this->*probe.flag = readable && TableExists(txtBuPath->text(), probe.table.toString());
        for (const layout::Box& row : layout::Boxes) {
            QCheckBox* box = this->*row.box;
            box->setEnabled(this->*row.flag);
            box->setChecked(this->*row.flag);
        }
        if (!readable) {
            btnSelectPath->setEnabled(true);
            setStatusText(texts::OldNotReadable.toString(), true);
            MakeMsgBeep(platform::MB_ICONERROR);
            return;
        }
    }
    btnSelectPath->setEnabled(true);
    setStatusText(QString(), false);
}

}  // namespace converter
