/*
 * Shows progress as a coloured bar painted over the window's own icon. The setters store the value
 * or state and call show, which paints on a copy of m_plainIcon and records the cache key of the
 * icon it set. A different key later means that the window was given another icon, which becomes
 * the new plain one.
 */
#include "platform/forms/TaskbarProgress.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace platform {

void TaskbarProgress::setProgressValue(int value)
{
    value = std::clamp(value, 0, 100);
    if (value == m_value && shownIsCurrent())
        return;  // redrawing the icon costs more than a chunk of a transfer
    m_value = value;
    show();
}

void TaskbarProgress::setProgressState(int state)
{
    if (state == m_state && shownIsCurrent())
        return;
    m_state = state;
    show();
}

bool TaskbarProgress::shownIsCurrent() const
{
    // Without a window there is nothing to redraw, so the setters only store.
    return !m_window || (m_shownKey != 0 && m_window->windowIcon().cacheKey() == m_shownKey);
}

void TaskbarProgress::show()
{
    if (!m_window)
        return;
    const QIcon current = m_window->windowIcon();
    // Our own painted icon must not be taken as the plain one, or bars would pile up on it.
    if (current.cacheKey() != m_shownKey)
        m_plainIcon = current;
    if (m_plainIcon.isNull())
        return;

    QColor colour;
    switch (m_state) {
    case Normal:
    case Indeterminate:
        colour = QColor(0x2e, 0xa0, 0x43);
        break;
    case Error:
        colour = QColor(0xd0, 0x30, 0x30);
        break;
    case Paused:
        colour = QColor(0xd8, 0xb0, 0x20);
        break;
    // Any other state takes the bar away by restoring the plain icon.
    default:
        m_window->setWindowIcon(m_plainIcon);
        m_shownKey = m_window->windowIcon().cacheKey();
        return;
    }
    constexpr int side = 32;
    QPixmap pixmap = m_plainIcon.pixmap(side, side);
    {
        // The inner block ends the painter before the pixmap goes into an icon.
        QPainter p(&pixmap);
        const QRect bar(1, side - 7, side - 2, 6);
        p.fillRect(bar, QColor(0, 0, 0, 160));
        // The bar is 30 pixels wide: 50 fills 15, and 3 still fills none.
        const int filled = m_state == Indeterminate ? bar.width() : bar.width() * m_value / 100;
        p.fillRect(QRect(bar.left(), bar.top(), filled, bar.height()), colour);
    }
    m_window->setWindowIcon(QIcon(pixmap));
    m_shownKey = m_window->windowIcon().cacheKey();
}

}  // namespace platform
