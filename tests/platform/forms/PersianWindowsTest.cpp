// What every program's windows get from the application start: Qt's own texts in Persian and
// pop-up lists that open on the side their window reads from.
#include "platform/forms/Application.h"

#include "support/Eventually.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Shows real widgets after the Persian start and checks what a user would see: the texts of a
// context menu, the edge at which a combo box's list opens, and where its items are drawn. The
// preparation runs once, before the suite's first widget is made. Each test then builds a window,
// shows it, and only afterwards clicks, because the click needs the window handle that showing
// creates. Menus and lists are polled for before they are examined, and closed at the end of the
// test.
class PersianWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(platform::preparePersianWindows()); }

    // A real click, delivered to the window as the window system delivers it.
    static void clickAt(QWidget* target, Qt::MouseButton button)
    {
        // The click goes to the window and not to the widget, so Qt has to find the widget by
        // position. For the text box at (40, 20) sized 200 by 22, the centre (99, 10) becomes
        // (139, 30) in the window.
        QWidget* window = target->window();
        const QPoint at = target->mapTo(window, target->rect().center());
        QTest::mouseClick(window->windowHandle(), button, {}, at);
    }

    static void showWindow(QWidget& window)
    {
        window.resize(320, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST_F(PersianWindows, ATextBoxsContextMenuSpeaksPersian)
{
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* box = new QLineEdit(QStringLiteral("12"), &window);
    box->setGeometry(40, 20, 200, 22);
    showWindow(window);

    clickAt(box, Qt::RightButton);
    QMenu* menu = nullptr;
    ASSERT_TRUE(testsupport::eventually([&] {
        // The cast gives null both while no popup is open and when the popup is not a menu, so
        // polling goes on until a menu is there.
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));
    int texts = 0;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // The shortcut after the tab stays as the keyboard names it.
        const QString label = action->text().section(u'\t', 0, 0).remove(u'&');
        SCOPED_TRACE(label.toStdString());
        // Both checks are needed: a label without any letters would pass the second one alone, and
        // a half-translated label the first.
        EXPECT_TRUE(label.contains(QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06FF}]"))));
        EXPECT_FALSE(label.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))));
        ++texts;
    }
    // Without a minimum, an empty menu would pass, since the loop above would have checked
    // nothing.
    EXPECT_GE(texts, 6);  // undo, redo, cut, copy, paste, delete, select all
    menu->close();
}

TEST_F(PersianWindows, AListOpensOnTheSideItsWindowReadsFrom)
{
    const QStringList units = {QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"),
                               QStringLiteral("a unit name wider than its box")};
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        QWidget window;
        window.setLayoutDirection(direction);
        auto* box = new QComboBox(&window);
        box->addItems(units);
        box->setGeometry(150, 20, 60, 22);
        showWindow(window);

        clickAt(box, Qt::LeftButton);
        QWidget* list = box->view()->window();
        ASSERT_TRUE(testsupport::eventually([&] { return list->isVisible(); }));
        const QRect placed = list->geometry();
        // The list is a top-level window whose geometry is in screen coordinates, so the box has
        // to be mapped to the screen before their edges can be compared.
        const QRect boxOnScreen(box->mapToGlobal(QPoint(0, 0)), box->size());
        ASSERT_GT(placed.width(), boxOnScreen.width());  // else both edges meet anyway
        EXPECT_EQ(list->layoutDirection(), direction);
        EXPECT_EQ(box->view()->layoutDirection(), direction);
        // QRect::right() is left + width - 1 for both rectangles, so the edges compare directly. A
        // box with its left edge at 150 and 60 wide ends at 209; a list 180 wide must then start
        // at 30 when reading right to left, but at 150 when reading left to right.
        if (direction == Qt::RightToLeft)
            EXPECT_EQ(placed.right(), boxOnScreen.right());
        else
            EXPECT_EQ(placed.left(), boxOnScreen.left());
        box->hidePopup();
    }
}

TEST_F(PersianWindows, AListsItemsAreDrawnFromTheRight)
{
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* box = new QComboBox(&window);
    box->addItems({QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB")});
    box->setGeometry(150, 20, 120, 22);
    showWindow(window);
    clickAt(box, Qt::LeftButton);
    ASSERT_TRUE(testsupport::eventually([&] { return box->view()->window()->isVisible(); }));

    // The dark pixels of "KB", an item that is not the selected one.
    const QRect item = box->view()->visualRect(box->model()->index(1, 0));
    const QImage drawn = box->view()->viewport()->grab(item).toImage();
    // The limits start crossed, so an image without dark pixels leaves last at -1, below first,
    // and the assertion after the loop fails instead of comparing meaningless gaps.
    int first = drawn.width();
    int last = -1;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (qGray(drawn.pixel(x, y)) < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    ASSERT_GE(last, first);
    // Compares the gap right of the text with the gap left of it. In an image 120 wide, text from
    // 95 to 112 leaves 7 on the right and 95 on the left, which passes; text from 7 to 24 gives
    // the reverse and fails.
    EXPECT_LT(drawn.width() - 1 - last, first) << "text from " << first << " to " << last << " of " << drawn.width();
    box->hidePopup();
}

}  // namespace
