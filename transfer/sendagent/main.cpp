/*
 * Starts the application, prepares fonts and Persian window settings before the sender window is
 * built, and shows that window unless it is in hidden mode.
 */
#include "transfer/sendagent/frmFileSender.h"

#include "platform/forms/Application.h"
#include "platform/forms/Fonts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::substituteMissingFonts();
    platform::preparePersianWindows();
    sendagent::frmFileSender window;
    platform::closeOnSignals(&window);
    if (!window.hiddenMode)
        window.show();
    return QApplication::exec();
}
