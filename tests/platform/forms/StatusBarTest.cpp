#include "platform/forms/StatusBar.h"

#include "platform/PlatformError.h"

#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace {

TEST(StatusBar, PanesAreFoundByTheirId)
{
    platform::StatusBar bar;
    platform::StatusBarPane* text = bar.addPane(1);
    platform::ProgressPane* progress = bar.addProgressPane(2);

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
    progress->setText(QStringLiteral("60%"));
    EXPECT_EQ(progress->text(), QStringLiteral("60%"));
    EXPECT_EQ(bar.findChild<QProgressBar*>(QStringLiteral("pane2"))->text(), QStringLiteral("60%"));
}

TEST(StatusBar, AnUnknownIdThrows)
{
    platform::StatusBar bar;
    bar.addPane(1);
    try {
        bar.findPane(7);
        FAIL() << "no throw";
    } catch (const platform::PlatformError& e) {
        EXPECT_EQ(e.number(), platform::errnum::SubscriptOutOfRange);
    }
    EXPECT_THROW(bar.setPaneStyle(7, platform::StatusBar::StyleStretch), platform::PlatformError);
}

}  // namespace
