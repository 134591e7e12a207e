/*
 * Checks that taking away a window's taskbar button makes it a tool window and that giving the
 * button back makes it a normal window again, with place and visibility kept. A null window is
 * judged by its records in the error log.
 */
#include "common/modShowInTaskBar.h"

#include "support/LogFolderTest.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

using ShowInTheTaskbarTest = testsupport::LogFolderTest;

TEST_F(ShowInTheTaskbarTest, TakesTheButtonAwayAndGivesItBackKeepingThePlace)
{
    QWidget window;
    window.setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window.move(-792, 248);
    window.show();
    common::ShowInTheTaskbar(&window, false);
    EXPECT_EQ(window.windowType(), Qt::Tool);
    // Qt hides a widget when its window flags change, so it has to be shown again to pass here.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.pos(), QPoint(-792, 248));

    common::ShowInTheTaskbar(&window, true);
    EXPECT_EQ(window.windowType(), Qt::Window);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));  // other hints stay
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(ShowInTheTaskbarTest, NoWindowIsOneRecordPerStep)
{
    common::ShowInTheTaskbar(nullptr, false);
    const auto r = records();
    ASSERT_EQ(r.size(), 3);
    for (const auto& rec : r) {
        EXPECT_EQ(rec.subFunc, QStringLiteral("ShowInTheTaskbar"));
        EXPECT_EQ(rec.className, QStringLiteral("Module | modShowInTaskBar"));
    }
}

}  // namespace
