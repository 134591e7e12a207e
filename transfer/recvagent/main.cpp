#include "transfer/recvagent/frmFileReciver.h"

#include "platform/forms/Application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The window is never shown: a server without a display runs it all the same.
    platform::useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    recvagent::frmFileReciver window;
    if (!window.Form_Load(platform::argumentText(QApplication::arguments())))
        return 0;
    platform::closeOnSignals(&window);
    return QApplication::exec();
}
