#include "converter/core/frmMain.h"

#include "platform/forms/Application.h"
#include "platform/forms/Fonts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::substituteMissingFonts();
    platform::loadPersianQtTranslation();
    converter::frmMain window;
    platform::closeOnSignals(&window);
    window.show();
    return QApplication::exec();
}
