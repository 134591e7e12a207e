/*
 * Runs the unseen form's event loop until the form requests the end.
 */
#include "agents/printsentry/TForm1.h"

#include "platform/forms/Application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Nothing is ever shown, so the program needs no display.
    platform::useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    printsentry::TForm1Services services;
    services.arguments = QApplication::arguments();
    printsentry::TForm1 Form1(services);
    platform::closeOnSignals(&Form1);
    Form1.FormCreate();
    // An exit() called in FormCreate, before the loop runs, has no effect, so a refused start must
    // skip exec().
    if (!Form1.endRequested())
        QApplication::exec();
    return 0;
}
