#include "utilities/vtxstartup/frmMain.h"

#include "platform/forms/Application.h"
#include "platform/forms/Fonts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::substituteMissingFonts();
    platform::preparePersianWindows();
    // The start checks run while the strip loads; a failed one has ended the process already.
    vtxstartup::frmMain window;
    QObject::connect(&window, &vtxstartup::frmMain::unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    platform::closeOnSignals(&window);
    window.show();
    return QApplication::exec();
}
