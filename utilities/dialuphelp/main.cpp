/*
 * Creates the application object before the font setup and the window, which need it, then runs
 * the event loop while the window lives on main's stack.
 */
#include "utilities/dialuphelp/frmDialUpErrors.h"
#include "utilities/dialuphelp/frmDialUpErrorsTexts.h"

#include "platform/forms/Application.h"
#include "platform/forms/Fonts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(dialuphelp::texts::AppTitle.toString());
    platform::substituteMissingFonts();
    platform::preparePersianWindows();
    dialuphelp::frmDialUpErrors window;
    platform::closeOnSignals(&window);
    window.show();
    return QApplication::exec();
}
