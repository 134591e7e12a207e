/*
 * Gives marked status bar widgets an accessible interface that reports their displayed text as the
 * name. exposeStatusPane installs one factory per process and sets a property on the widget; when
 * Qt asks for a widget's interface, paneInterface tests that property and answers for marked
 * widgets alone. announceStatusPaneChange then tells clients to read the name again.
 */
#include "platform/forms/StatusBarAccessible.h"

#include "platform/forms/AccessibleText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QProgressBar>
#include <QVariant>

#include <mutex>

namespace platform {
namespace {

const char* const kPaneProperty = "rovuStatusPane";

// Serves both kinds of pane: the role is chosen once from the widget's class, while the text is
// read from the widget at each request, so nothing here needs updating when a pane changes.
class PaneAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit PaneAccessible(QWidget* pane)
        : QAccessibleWidget(pane, qobject_cast<QProgressBar*>(pane) ? QAccessible::ProgressBar : QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
        case QAccessible::Value:
            return readableText(paneText());
        case QAccessible::Description: {
            // A description that Qt finds on the widget wins. The accessible name fills in when
            // there is none, since the Name slot is taken by the pane's text.
            const QString description = QAccessibleWidget::text(kind);
            return description.isEmpty() ? widget()->accessibleName() : description;
        }
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The value interface is offered for progress bars only, which is why the value methods
        // below use bar() without a null check. The cast matters: with two base classes, the
        // returned void pointer must address the value interface part of the object.
        if (type == QAccessible::ValueInterface && bar())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Only the program moves a progress pane.
    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    QProgressBar* bar() const { return qobject_cast<QProgressBar*>(widget()); }

    QString paneText() const
    {
        if (const auto* label = qobject_cast<const QLabel*>(widget()))
            return label->text();
        if (const QProgressBar* progress = bar())
            return progress->text();  // the pane's own text, as drawn on the bar
        return {};
    }
};

QAccessibleInterface* paneInterface(const QString&, QObject* object)
{
    // Null leaves the object to the other factories. An unset property reads as false, so ordinary
    // widgets take this way out, and the static_cast below is reached by widgets alone.
    if (!object || !object->isWidgetType() || !object->property(kPaneProperty).toBool())
        return nullptr;
    return new PaneAccessible(static_cast<QWidget*>(object));
}

}  // namespace

void exposeStatusPane(QWidget* pane)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(paneInterface); });
    pane->setProperty(kPaneProperty, true);
}

void announceStatusPaneChange(QWidget* pane)
{
    // A label without a name of its own announces its new text itself.
    if (qobject_cast<QLabel*>(pane) && pane->accessibleName().isEmpty())
        return;
    // Reached by progress panes and by labels with an accessible name. It is a name change because
    // the pane's text is its name.
    QAccessibleEvent event(pane, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

}  // namespace platform
