/*
 * Checks a status bar whose panes are added and looked up by a numeric id, each backed by a child
 * widget named "pane" plus that id. Texts and positions are set through the pane objects and read
 * back both from them and from the QLabel or QProgressBar underneath. A last test reads the same
 * panes as a screen reader would, where the text loses its padding and replaces any name the
 * window gave the widget.
 */
#include "platform/forms/StatusBar.h"

#include "platform/PlatformError.h"
#include "support/AccessibleReader.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace {

TEST(StatusBar, PanesAreFoundByTheirId)
{
    platform::StatusBar bar;
    platform::StatusBarPane* text = bar.addPane(1);
    platform::ProgressPane* progress = bar.addProgressPane(2);

    // Set through the lookup and read through the pointer from addPane, which shows that both lead
    // to the same pane.
    bar.findPane(1)->setText(QStringLiteral("آماده"));
    EXPECT_EQ(text->text(), QStringLiteral("آماده"));
    EXPECT_EQ(bar.findChild<QLabel*>(QStringLiteral("pane1"))->text(), QStringLiteral("آماده"));

    ASSERT_EQ(bar.findPane(2), progress);
    progress->setRange(0, 100);
    progress->setPos(35);
    EXPECT_EQ(progress->pos(), 35);
    EXPECT_EQ(bar.findChild<QProgressBar*>(QStringLiteral("pane2"))->value(), 35);

    bar.findPane(1)->setVisible(false);
    EXPECT_FALSE(text->isVisible());
}

TEST(StatusBar, AProgressTextWithAPercentSignIsShownAsWritten)
{
    platform::StatusBar bar;
    platform::ProgressPane* progress = bar.addProgressPane(2);
    progress->setRange(0, 100);
    progress->setPos(60);
    // QProgressBar treats %p, %v and %m in its format as placeholders, so a caller's percent sign
    // has to come through untouched.
    progress->setText(QStringLiteral("60%"));
    EXPECT_EQ(progress->text(), QStringLiteral("60%"));
    EXPECT_EQ(bar.findChild<QProgressBar*>(QStringLiteral("pane2"))->text(), QStringLiteral("60%"));
}

TEST(StatusBar, AnUnknownIdThrows)
{
    platform::StatusBar bar;
    bar.addPane(1);
    // EXPECT_THROW checks only the type; the catch is needed to compare the number, and FAIL ends
    // the test if the lookup returns.
    try {
        bar.findPane(7);
        FAIL() << "no throw";
    } catch (const platform::PlatformError& e) {
        EXPECT_EQ(e.number(), platform::errnum::SubscriptOutOfRange);
    }
    // Setting a style goes by id as well and must refuse an unknown one too.
    EXPECT_THROW(bar.setPaneStyle(7, platform::StatusBar::StyleStretch), platform::PlatformError);
}

}  // namespace

namespace {

// Each pane is an element of its own that says its text without the blanks that pad it on
// screen, whatever the window named it, and its changes as they come.
TEST(StatusBarAccessibility, EachPaneIsReadWithItsText)
{
    QWidget window;
    // The window is the bar's parent and deletes it, so there is no delete here.
    auto* bar = new platform::StatusBar(&window);
    platform::StatusBarPane* text = bar->addPane(1001);
    platform::ProgressPane* progress = bar->addProgressPane(1002);
    auto* label = bar->findChild<QLabel*>(QStringLiteral("pane1001"));
    label->setAccessibleName(QStringLiteral("StatusBar"));  // a caption the window gives the pane
    window.show();

    text->setText(QStringLiteral("لطفا صبر کنيد..."));
    progress->setRange(0, 100);
    progress->setPos(25);
    progress->setText(QStringLiteral("25 % "));
    using testsupport::accessibleChild;
    EXPECT_EQ(accessibleChild(bar, QAccessible::StaticText).name, QStringLiteral("لطفا صبر کنيد..."));
    // The caption given by the window is not lost: it moves to the description, since the name is
    // taken by the text.
    EXPECT_EQ(accessibleChild(bar, QAccessible::StaticText).description, QStringLiteral("StatusBar"));
    EXPECT_EQ(accessibleChild(bar, QAccessible::ProgressBar).name, QStringLiteral("25 %"));
    EXPECT_EQ(accessibleChild(bar, QAccessible::ProgressBar).value, QStringLiteral("25 %"));
    QAccessibleInterface* barElement = QAccessible::queryAccessibleInterface(bar->findChild<QProgressBar*>());
    ASSERT_NE(barElement->valueInterface(), nullptr);
    // The numeric value comes from the bar's position and range, apart from the text that is read
    // out.
    EXPECT_EQ(barElement->valueInterface()->currentValue().toInt(), 25);
    EXPECT_EQ(barElement->valueInterface()->maximumValue().toInt(), 100);

    text->setText(QStringLiteral("عمليات با موفقيت انجام شد ."));
    // The position is still 25, so a name of "0 %" shows that the reader gets the text and not a
    // figure worked out from the position.
    progress->setText(QStringLiteral("0 % "));
    progress->setVisible(false);
    EXPECT_EQ(accessibleChild(bar, QAccessible::StaticText).name, QStringLiteral("عمليات با موفقيت انجام شد ."));
    EXPECT_EQ(accessibleChild(bar, QAccessible::ProgressBar).name, QStringLiteral("0 %"));
    // A hidden pane can still be found among the children and is marked invisible there.
    EXPECT_TRUE(accessibleChild(bar, QAccessible::ProgressBar).invisible);

    // An indented text; one of blanks alone says nothing.
    text->setText(QStringLiteral("    آماده"));
    EXPECT_EQ(accessibleChild(bar, QAccessible::StaticText).name, QStringLiteral("آماده"));
    EXPECT_EQ(accessibleChild(bar, QAccessible::StaticText).value, QStringLiteral("آماده"));
    // Blanks alone must give an empty name, not the caption "StatusBar" nor the text from before.
    text->setText(QStringLiteral("    "));
    EXPECT_EQ(accessibleChild(bar, QAccessible::StaticText).name, QString());
}

}  // namespace
