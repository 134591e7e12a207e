#include "converter/core/frmMain.h"

#include "platform/forms/Application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    converter::frmMain window;
    platform::closeOnSignals(&window);
    window.show();
    return QApplication::exec();
}
