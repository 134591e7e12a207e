/*
 * Two arrow buttons, one above the other, step an integer that is kept within a range. Each click
 * goes through step(), which picks the starting number, and on to setValue(), which clamps it,
 * writes the digits into the buddy and signals a real change. The buddy is optional and may be
 * deleted first.
 */
#include "platform/forms/UpDown.h"

#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace platform {

UpDown::UpDown(QWidget* parent) : QWidget(parent)
{
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* arrow : {m_up, m_down}) {
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_up, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(m_down, &QToolButton::clicked, this, &UpDown::stepDown);
}

void UpDown::setBuddy(QLineEdit* buddy)
{
    m_buddy = buddy;
}

void UpDown::setRange(int minimum, int maximum)
{
    m_min = std::min(minimum, maximum);
    m_max = std::max(minimum, maximum);
    m_value = std::clamp(m_value, m_min, m_max);
}

void UpDown::setValue(int value)
{
    const int clamped = std::clamp(value, m_min, m_max);
    const bool changed = clamped != m_value;
    m_value = clamped;
    // Written even when the number is unchanged, so typed text such as "abc" gives way to the
    // digits.
    if (m_buddy)
        m_buddy->setText(QString::number(m_value));
    if (changed)
        emit valueChanged(m_value);
}

void UpDown::step(int direction)
{
    int from = m_value;
    if (m_buddy) {
        bool ok = false;
        // With the default range, a typed 40 steps up to 41; a typed 250 is passed over for
        // m_value.
        const int typed = m_buddy->text().toInt(&ok, 10);
        if (ok && typed >= m_min && typed <= m_max)
            from = typed;
    }
    setValue(from + direction * m_increment);
}

void UpDown::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int upper = height() / 2;
    m_up->setGeometry(0, 0, width(), upper);
    m_down->setGeometry(0, upper, width(), height() - upper);
}

}  // namespace platform
