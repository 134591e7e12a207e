// DialupHelp's demo job: a code typed into the code box, its explanation read from the box below.
#include "DemoDrive.h"

#include "utilities/dialuphelp/frmDialUpErrors.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using dialuphelp::frmDialUpErrors;

const QString kCode = QStringLiteral("720");

// Called while the application object is still being constructed, before the window exists, so it
// only registers steps; each lambda looks the window up afresh when it runs.
void drive()
{
    demodrive::runSteps({
        {QStringLiteral("the DialupHelp window with code 691"),
         [] {
             frmDialUpErrors* w = demodrive::window<frmDialUpErrors>();
             // onScreen turns down a null window, so the && keeps w from being dereferenced before
             // the window exists.
             return demodrive::onScreen(w) && !w->txtDescription->toPlainText().isEmpty();
         },
         [] {
             frmDialUpErrors* w = demodrive::window<frmDialUpErrors>();
             w->activateWindow();
             w->txtCode->setFocus();
             // Selecting the old code makes the first typed digit replace it; otherwise 720 would
             // be added to it and the next step's comparison would fail.
             w->txtCode->selectAll();
             QTest::keyClicks(w->txtCode, kCode);
         }},
        {QStringLiteral("the explanation of ") + kCode,
         [] {
             frmDialUpErrors* w = demodrive::window<frmDialUpErrors>();
             // The description was already filled before typing, so only the code comparison shows
             // that the keys arrived.
             return w->txtCode->text() == kCode && !w->txtDescription->toPlainText().isEmpty();
         },
         [] {
             frmDialUpErrors* w = demodrive::window<frmDialUpErrors>();
             demodrive::say(
                 QStringLiteral("DialupHelp: code %1: %2").arg(w->txtCode->text(), w->txtDescription->toPlainText()));
             demodrive::screenshotAndClose(QStringLiteral("DialupHelp"), w);
         }},
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
