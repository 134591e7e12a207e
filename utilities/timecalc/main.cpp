/*
 * Builds the calculator window and runs its event loop. Fonts and Persian settings are prepared
 * before the window exists, and its constructor decides whether the start is refused, which ends
 * the program with code 0.
 */
#include "utilities/timecalc/frmDlSpeedCalc.h"
#include "utilities/timecalc/frmDlSpeedCalcTexts.h"

#include "platform/forms/Application.h"
#include "platform/forms/Fonts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(timecalc::texts::AppTitle.toString());
    QCoreApplication::setApplicationVersion(timecalc::texts::Version.toString());
    platform::substituteMissingFonts();
    platform::preparePersianWindows();
    timecalc::frmDlSpeedCalc window;
    if (!window.started())
        return 0;
    platform::closeOnSignals(&window);
    window.show();
    return QApplication::exec();
}
