// The window loads no image plugin: its pictures are PNG files read as PNG, and nothing it
// draws is an image whose format must be sniffed. Alone in its process, so that no other
// test can have loaded one first.
#include "ConverterFixture.h"
#include "support/MappedPlugins.h"

#include "platform/forms/Fonts.h"

#include <QFile>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace testsupport;

TEST(WindowPlugins, TheShownAndPaintedWindowHasLoadedNoImagePlugin)
{
    ASSERT_TRUE(mappedImagePlugins().isEmpty());
    platform::substituteMissingFonts();
    platform::loadPersianQtTranslation();
    ConverterFolder folder;
    ConverterHarness harness(folder);
    auto w = harness.makeWindow();
    w->show();
    // Painting every control now, the group box and the two pictured buttons among them.
    const QPixmap painted = w->grab();
    ASSERT_FALSE(painted.isNull());
    EXPECT_TRUE(mappedImagePlugins().isEmpty()) << mappedImagePlugins().join(u' ').toStdString();
}
