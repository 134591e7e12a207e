/*
 * Checks that a progress value and state are kept and painted onto the icon of the window they are
 * tied to. The tests give the window a one-colour icon, change the progress and sample single
 * pixels to see what was drawn. Without a window or an icon, only the figures are kept.
 */
#include "platform/forms/TaskbarProgress.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// 32 by 32 is also the size that pixel() asks for, so the sampled coordinates match the drawn ones
// without scaling.
QIcon plain(const QColor& colour)
{
    QPixmap p(32, 32);
    p.fill(colour);
    return QIcon(p);
}

QColor pixel(const QWidget& w, int x, int y)
{
    return w.windowIcon().pixmap(32, 32).toImage().pixelColor(x, y);
}

TEST(TaskbarProgress, KeepsValueAndStateAndDrawsThemOnTheIcon)
{
    QWidget window;
    window.setWindowIcon(plain(Qt::white));
    platform::TaskbarProgress bar;
    bar.setWindow(&window);

    bar.setProgressState(platform::TaskbarProgress::Normal);
    // Values are held to 0..100: 150 becomes 100, and -3 further down becomes 0.
    bar.setProgressValue(150);
    EXPECT_EQ(bar.value(), 100);
    EXPECT_EQ(bar.state(), 2);
    EXPECT_EQ(pixel(window, 30, 28).green(), 0xa0);

    bar.setProgressValue(-3);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_NE(pixel(window, 30, 28).green(), 0xa0);  // nothing filled at 0

    // Half of 32 pixels is 16, so x = 4 lies in the filled part and x = 30 beyond it.
    bar.setProgressValue(50);
    bar.setProgressState(platform::TaskbarProgress::Error);
    EXPECT_EQ(pixel(window, 4, 28).red(), 0xd0);
    EXPECT_NE(pixel(window, 30, 28).red(), 0xd0);  // the right half stays empty
    bar.setProgressState(platform::TaskbarProgress::Paused);
    EXPECT_EQ(pixel(window, 4, 28), QColor(0xd8, 0xb0, 0x20));
    EXPECT_EQ(pixel(window, 4, 4), QColor(Qt::white));  // the icon itself is kept

    // An icon set from outside becomes the one drawn on; no progress shows it plain.
    window.setWindowIcon(plain(Qt::blue));
    // The new icon is taken up at the next change of progress, not when it is set.
    bar.setProgressValue(60);
    EXPECT_EQ(pixel(window, 4, 4), QColor(Qt::blue));
    bar.setProgressState(platform::TaskbarProgress::NoProgress);
    EXPECT_EQ(pixel(window, 4, 28), QColor(Qt::blue));
}

TEST(TaskbarProgress, WithoutWindowOrIconOnlyKeepsTheFigures)
{
    platform::TaskbarProgress bar;
    bar.setProgressValue(42);
    bar.setProgressState(8);
    EXPECT_EQ(bar.value(), 42);
    EXPECT_EQ(bar.state(), 8);

    QWidget window;
    bar.setWindow(&window);
    bar.setProgressValue(43);
    // With no icon to draw on, none is made up for the window.
    EXPECT_TRUE(window.windowIcon().isNull());
}

}  // namespace
