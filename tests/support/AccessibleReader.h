#pragma once

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace testsupport {

// One accessible element as a screen reader reads it through Qt's accessibility interfaces.
struct AccessibleElement {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString value;
    QString description;
    bool invisible = false;
};

inline AccessibleElement readAccessible(QAccessibleInterface* element)
{
    if (!element)
        return {};
    return {element->role(), element->text(QAccessible::Name), element->text(QAccessible::Value),
            element->text(QAccessible::Description), element->state().invisible != 0};
}

inline AccessibleElement readAccessible(QObject* object)
{
    return readAccessible(QAccessible::queryAccessibleInterface(object));
}

// The accessible children of an object (a status bar: its panes), in their order.
inline QList<AccessibleElement> accessibleChildren(QObject* object)
{
    QList<AccessibleElement> found;
    if (QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(object))
        for (int i = 0; i < parent->childCount(); ++i)
            found.append(readAccessible(parent->child(i)));
    return found;
}

// The first child of that role whose name a reader would say; an empty element when none.
inline AccessibleElement accessibleChild(QObject* object, QAccessible::Role role)
{
    for (const AccessibleElement& child : accessibleChildren(object))
        if (child.role == role)
            return child;
    return {};
}

// Every control of a shown window that can take the focus and that a screen reader could not
// name by what it is: no name, a name padded with blanks, or one without a letter or digit
// ("..."). Each as its object name and the name a reader says.
inline QStringList unnamedFocusableControls(QWidget* window)
{
    QStringList found;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (control->window() != window || !control->isVisible() || control->focusPolicy() == Qt::NoFocus ||
            control->focusProxy())
            continue;
        const AccessibleElement read = readAccessible(control);
        const bool saysSomething =
            std::any_of(read.name.begin(), read.name.end(), [](QChar c) { return c.isLetterOrNumber(); });
        if (!saysSomething || read.name != read.name.trimmed())
            found << control->objectName() + QStringLiteral(" [") + read.name + u']';
    }
    return found;
}

}  // namespace testsupport
