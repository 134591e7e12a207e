/*
 * Delivers posted events first, then handles what is pending without waiting for more.
 */
#include "platform/forms/MessagePump.h"

#include <QCoreApplication>

namespace platform {

void pumpMessages()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace platform
