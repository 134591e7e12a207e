#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <utility>

namespace platform {

// A control made on parent at its designed place, with its object name and font; args go to
// the control's constructor before the parent.
template <class T, class... Args>
T* placeControl(QWidget* parent, const QString& name, const QRect& rect, const QFont& font, Args&&... args)
{
    auto* control = new T(std::forward<Args>(args)..., parent);
    control->setObjectName(name);
    control->setGeometry(rect);
    control->setFont(font);
    return control;
}

}  // namespace platform
