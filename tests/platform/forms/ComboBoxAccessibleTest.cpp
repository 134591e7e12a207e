// A named combo box as a screen reader reads it through the accessibility bridge: its name, and its
// chosen item as its text and as the selected item of the list it opens, from the moment it is
// shown and after every change.
#include "platform/forms/ComboBoxAccessible.h"

#include "support/AccessibleReader.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>


namespace {

class ComboBoxAccessible : public ::testing::Test {
protected:
    void SetUp() override
    {
        box = new QComboBox(&window);
        box->setObjectName(QStringLiteral("cbSize"));
        platform::nameComboBox(box, QStringLiteral("size unit"));
        box->addItems({QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
        box->setCurrentIndex(2);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // What a reader hears of the box: its name, its text and the items its list has selected.
    struct Heard {
        QString name;
        QString text;
        QStringList selected;
    };
    Heard heard() const
    {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(box);
        Heard h;
        h.name = element->text(QAccessible::Name);
        if (QAccessibleTextInterface* text = element->textInterface())
            h.text = text->text(0, text->characterCount());
        for (int i = 0; i < element->childCount(); ++i) {
            QAccessibleInterface* list = element->child(i);
            for (int j = 0; list && j < list->childCount(); ++j)
                if (QAccessibleInterface* item = list->child(j); item && item->state().selected)
                    h.selected << item->text(QAccessible::Name);
        }
        return h;
    }

    QWidget window;
    QComboBox* box = nullptr;
};

TEST_F(ComboBoxAccessible, TheChosenItemIsToldFromTheStartAndAfterEveryChange)
{
    struct Step {
        const char* what;
        void (*change)(QComboBox*);
        const char* chosen;
    };
    const Step steps[] = {
        {"shown, never opened", nullptr, "MB"},
        {"chosen by the program", [](QComboBox* b) { b->setCurrentIndex(0); }, "B"},
        {"chosen with the keyboard", [](QComboBox* b) { QTest::keyClick(b, Qt::Key_Down); }, "KB"},
        {"opened and closed",
         [](QComboBox* b) {
             b->showPopup();
             b->hidePopup();
         },
         "KB"},
        {"chosen after the list was open", [](QComboBox* b) { b->setCurrentIndex(3); }, "GB"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change)
            step.change(box);
        ASSERT_EQ(box->currentText(), QLatin1String(step.chosen));
        const Heard h = heard();
        EXPECT_EQ(h.name, QStringLiteral("size unit"));
        EXPECT_EQ(h.text, QLatin1String(step.chosen));
        EXPECT_EQ(h.selected, QStringList{QLatin1String(step.chosen)});
    }
}

}  // namespace
