// The two number boxes' key and change rules, the unit lists, and the computation they run.
#include "utilities/timecalc/frmDlSpeedCalc.h"

#include "utilities/timecalc/TransferTime.h"
#include "utilities/timecalc/frmDlSpeedCalcTexts.h"

#include "common/Trap.h"
#include "common/Val.h"
#include "platform/forms/StatusBar.h"

#include <QComboBox>
#include <QLineEdit>

namespace timecalc {
namespace {

const QString kClassLabel = texts::ClassLabel.toString();

constexpr int kTextPane = 1001;
constexpr int kBackspace = 8;
constexpr int kFullStop = 46;

}  // namespace

// Refuses a key by setting KeyAscii to 0, which makes eventFilter swallow the press. Only digits,
// Backspace and a first full stop come through. With "1.5" in the box, another "." (46) becomes 0
// in the first test and stays 0 in the second; a minus sign or a letter falls to the second test
// alone.
void frmDlSpeedCalc::keyRule(QLineEdit* box, int& KeyAscii, const QString& procName)
{
    common::Trap trap(procName, kClassLabel);
    if (KeyAscii == kFullStop && trap.testOrPass([&] { return box->text().contains(u'.'); }))
        KeyAscii = 0;
    const bool digit = KeyAscii >= '0' && KeyAscii <= '9';
    if (!digit && KeyAscii != kFullStop && KeyAscii != kBackspace)
        KeyAscii = 0;
}

void frmDlSpeedCalc::txtSize_KeyPress(int& KeyAscii)
{
    keyRule(txtSize, KeyAscii, QStringLiteral("txtSize_KeyPress"));
}

void frmDlSpeedCalc::txtSpeed_KeyPress(int& KeyAscii)
{
    keyRule(txtSpeed, KeyAscii, QStringLiteral("txtSpeed_KeyPress"));
}

// Catches text that reached the box without passing keyRule, such as a pasted "-5", which is
// cleared as negative. The computation then runs whether or not anything was cleared.
void frmDlSpeedCalc::changeRule(QLineEdit* box, const QString& procName)
{
    common::Trap trap(procName, kClassLabel);
    // Clearing runs this rule once more, nested, on the empty text; each test reads the box anew.
    if (trap.testOrPass([&] { return !box->text().isEmpty() && common::Val(box->text()) < 0; }))
        trap.step([&] { box->clear(); });
    if (trap.testOrPass([&] { return !box->text().isEmpty() && !localeReading(box->text()); }))
        trap.step([&] { box->clear(); });
    CalcTime();
}

void frmDlSpeedCalc::txtSize_Change()
{
    changeRule(txtSize, QStringLiteral("txtSize_Change"));
}

void frmDlSpeedCalc::txtSpeed_Change()
{
    changeRule(txtSpeed, QStringLiteral("txtSpeed_Change"));
}

void frmDlSpeedCalc::cbSize_Click()
{
    CalcTime();
}

void frmDlSpeedCalc::cbSpeed_Click()
{
    CalcTime();
}

void frmDlSpeedCalc::CalcTime()
{
    // Every failure inside counts as nothing to show; no record.
    try {
        const std::optional<QString> sentence =
            timecalc::CalcTime(txtSize->text(), txtSpeed->text(), cbSize->currentText(), cbSpeed->currentText());
        // The bar is still null while Form_Load fills the unit lists, and their index changes
        // already arrive here.
        if (!sentence || stopCalc || !StatusBar)
            return;
        platform::StatusBarPane* pane = StatusBar->findPane(kTextPane);
        pane->setText(texts::PleaseWait.toString());
        pane->setText(*sentence);
        // Comes after the sentence is set, because the fit is measured on the text the pane holds.
        fitResultPane();
    } catch (const std::exception&) {
    }
}

}  // namespace timecalc
