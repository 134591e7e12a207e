/*
 * Routes a std::exception that escapes an event handler to one process-wide handler.
 * GuardedApplication::notify catches it and dispatch passes it to the ApplicationEvents
 * constructed last. Without an instance or a handler, dispatch returns false and notify rethrows.
 */
#include "agents/newsboard/ApplicationEvents.h"

namespace newsboard {

namespace {
ApplicationEvents* g_active = nullptr;
}

ApplicationEvents::ApplicationEvents(QObject* parent) : QObject(parent)
{
    g_active = this;
}

ApplicationEvents::~ApplicationEvents()
{
    if (g_active == this)
        g_active = nullptr;
}

bool ApplicationEvents::dispatch(QObject* sender, const std::exception& e)
{
    if (!g_active || !g_active->m_onException)
        return false;
    g_active->m_onException(sender, e);
    return true;
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (!ApplicationEvents::dispatch(receiver, e))
            throw;
        return false;
    }
}

}  // namespace newsboard
