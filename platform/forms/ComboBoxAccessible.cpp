#include "platform/forms/ComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QVariant>

#include <mutex>

namespace platform {
namespace {

const char* const kNamedProperty = "rovuNamedComboBox";

// The box's chosen item as it shows it.
QString shownItem(const QComboBox* box)
{
    return box->isEditable() ? box->lineEdit()->text() : box->currentText();
}

// The toolkit's own combo box element, but for its name: the list it opens is its one child, and
// it can be opened and closed. Its chosen item is its value and its text, which a reader of the
// accessibility bus reads as what the box shows.
class NamedComboAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit NamedComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return widget()->accessibleName();
        case QAccessible::Value:
            return shownItem(box());
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action != showMenuAction())
            return QAccessibleWidget::doAction(action);
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    // The text: the chosen item, read whole; nothing of it is selected and there is no caret.
    QString text(int startOffset, int endOffset) const override
    {
        return shownItem(box()).mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shownItem(box()).size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// The list the box opens has its chosen item selected, opened or not, and a reader is told of
// each new choice: the toolkit selects it only while the list is open, and tells of nothing.
void showChoice(QComboBox* box)
{
    if (QItemSelectionModel* selection = box->view()->selectionModel()) {
        const QModelIndex chosen = box->model()->index(box->currentIndex(), box->modelColumn(), box->rootModelIndex());
        if (chosen.isValid())
            selection->select(chosen, QItemSelectionModel::ClearAndSelect);
        else
            selection->clearSelection();
    }
    QAccessibleValueChangeEvent event(box, shownItem(box));
    QAccessible::updateAccessibility(&event);
}

QAccessibleInterface* namedComboInterface(const QString&, QObject* object)
{
    auto* box = qobject_cast<QComboBox*>(object);
    if (!box || !box->property(kNamedProperty).toBool())
        return nullptr;
    return new NamedComboAccessible(box);
}

}  // namespace

void nameComboBox(QComboBox* box, const QString& name)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(namedComboInterface); });
    box->setProperty(kNamedProperty, true);
    box->setAccessibleName(name);
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] { showChoice(box); });
    showChoice(box);
}

}  // namespace platform
