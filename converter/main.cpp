#include "converter/core/frmMain.h"

#include "platform/ado/Connection.h"
#include "platform/forms/Application.h"
#include "platform/forms/Fonts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The converter opens its databases on the window's thread alone.
    platform::ado::useDatabasesFromOneThreadOnly();
    QApplication app(argc, argv);
    platform::substituteMissingFonts();
    platform::preparePersianWindows();
    converter::frmMain window;
    platform::closeOnSignals(&window);
    window.show();
    return QApplication::exec();
}
