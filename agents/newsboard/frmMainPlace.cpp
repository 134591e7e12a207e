// The start place: the frame in the work area's corner, or centred on a desktop of monitors.
#include "agents/newsboard/frmMain.h"

#include <QGuiApplication>
#include <QScreen>

namespace newsboard {

QPoint PlaceWindow(QSize client, const QMargins& frame, int monitors, const QRect& workArea, const QRect& desktop)
{
    const QSize outer = client.grownBy(frame);
    if (monitors == 1)
        return {workArea.x() + workArea.width() - outer.width(), workArea.y() + workArea.height() - outer.height()};
    return {desktop.x() + (desktop.width() - outer.width()) / 2, desktop.y() + (desktop.height() - outer.height()) / 2};
}

QMargins frmMain::frameMargins() const
{
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void frmMain::placeAtStart()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    m_placedFor = frameMargins();
    // Without a window manager, or with one that has already framed the window, this holds.
    if (!m_placedFor.isNull())
        m_startPlacePending = false;
    // A window's position is its frame's.
    move(PlaceWindow(size(), m_placedFor, static_cast<int>(QGuiApplication::screens().size()),
                     primary->availableGeometry(), primary->virtualGeometry()));
}

void frmMain::keepStartPlace()
{
    if (m_startPlacePending && isVisible() && frameMargins() != m_placedFor)
        placeAtStart();
}

}  // namespace newsboard
