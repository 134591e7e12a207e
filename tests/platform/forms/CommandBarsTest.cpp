#include "platform/forms/CommandBars.h"

#include "platform/PlatformError.h"
#include "platform/forms/StatusBar.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(CommandBarsTest, ResourceImagesColourTheStatusBarUnderTheirTheme)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString images = dir.filePath(QStringLiteral("VtxO10.ars"));
    QFile f(images);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Office2010Black]\nWindow=#101820\n");
    f.close();
    const QColor black(QStringLiteral("#101820"));

    QWidget window;
    platform::CommandBars bars(&window);
    bars.loadResourceImages(images, QStringLiteral("Office2010Black.ini"));
    EXPECT_TRUE(bars.imagesLoaded());
    // The bar made after the images were loaded takes them once the theme asks for them.
    platform::StatusBar* bar = bars.statusBar();
    ASSERT_EQ(bar->parentWidget(), &window);
    EXPECT_EQ(bars.statusBar(), bar);
    EXPECT_NE(bar->palette().color(QPalette::Window), black);
    bars.setVisualTheme(platform::CommandBars::ThemeResourceImages);
    EXPECT_EQ(bar->palette().color(QPalette::Window), black);

    // An empty path loads nothing and keeps what was loaded; a failed load keeps it too.
    bars.loadResourceImages(QString(), QString());
    EXPECT_EQ(bar->palette().color(QPalette::Window), black);
    EXPECT_THROW(bars.loadResourceImages(images, QStringLiteral("Office2010Blue.ini")), platform::PlatformError);
    EXPECT_THROW(bars.loadResourceImages(dir.filePath(QStringLiteral("VtxO07.ars")),
                                         QStringLiteral("Office2007Black.ini")),
                 platform::PlatformError);
    EXPECT_EQ(bar->palette().color(QPalette::Window), black);

    // Another theme draws the plain bars.
    bars.setVisualTheme(0);
    EXPECT_NE(bar->palette().color(QPalette::Window), black);
}

TEST(CommandBarsTest, AnEmptyPathOnFreshBarsLoadsNoImages)
{
    QWidget window;
    platform::CommandBars bars(&window);
    EXPECT_NO_THROW(bars.loadResourceImages(QString(), QString()));
    EXPECT_FALSE(bars.imagesLoaded());
}

}  // namespace
