#include "transfer/recvagent/LaunchLine.h"
#include "transfer/recvagent/frmFileReciver.h"

#include "platform/forms/Application.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The window is never shown: a server without a display runs it all the same.
    platform::useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    recvagent::frmFileReciver window;
    // As the system gives them: a folder's name is bytes.
    if (!window.Form_Load(recvagent::argumentBytes(argc, argv)))
        return 0;
    platform::closeOnSignals(&window);
    return QApplication::exec();
}
