// Screen snap: a window dragged near an edge of its screen's work area is put onto that edge.
#include "agents/newsboard/frmMain.h"

#include "agents/newsboard/frmMainLayout.h"

#include <QMoveEvent>
#include <QScreen>

#include <cstdlib>

namespace newsboard {
namespace {

// The frame's new start along one direction: onto the near edge, else onto the far edge.
int snapped(int start, int length, int areaStart, int areaLength, int distance)
{
    if (std::abs(start - areaStart) <= distance)
        return areaStart;
    const int areaEnd = areaStart + areaLength;
    if (std::abs(start + length - areaEnd) <= distance)
        return areaEnd - length;
    return start;
}

}  // namespace

QPoint SnapToEdges(const QRect& frame, const QRect& workArea, int distance)
{
    return {snapped(frame.x(), frame.width(), workArea.x(), workArea.width(), distance),
            snapped(frame.y(), frame.height(), workArea.y(), workArea.height(), distance)};
}

void frmMain::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    keepStartPlace();
    const bool sameSize = size() == m_sizeAtLastMove;
    m_sizeAtLastMove = size();
    if (!m_shown || !isVisible() || !sameSize || isMaximized() || isFullScreen())
        return;
    const QScreen* where = screen();
    if (!where)
        return;
    const QRect frame = frameGeometry();
    const QPoint onEdge = SnapToEdges(frame, where->availableGeometry(), layout::SnapDistance);
    // Moving the frame there comes back here once more, already on the edge.
    if (onEdge != frame.topLeft())
        move(onEdge);
}

}  // namespace newsboard
