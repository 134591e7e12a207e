// The lookup that follows every change of the code box.
#include "utilities/dialuphelp/frmDialUpErrors.h"

#include "utilities/dialuphelp/DialUpErrorTexts.h"
#include "utilities/dialuphelp/frmDialUpErrorsTexts.h"

#include "common/Trap.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace dialuphelp {

void frmDialUpErrors::txtCode_Change()
{
    txtDescription->setEnabled(false);
    FindError();
    txtDescription->setEnabled(true);
}

void frmDialUpErrors::FindError()
{
    common::Trap trap(QStringLiteral("FindError"), texts::ClassLabel.toString());
    QString key;
    trap.step([&] { key = errorKey(txtCode->text()); });

    // No waiting messages are handled here: a lookup always ends on the box's current text.
    const QString* text = nullptr;
    trap.step([&] { text = errorTexts().find(key); });
    if (text) {
        trap.step([&] { txtDescription->setPlainText(*text); });
        return;
    }
    trap.step([&] { txtDescription->clear(); });
    trap.step([&] { txtCode->setFocus(); });
}

}  // namespace dialuphelp
