// The window loads no image plugin: its pictures are PNG files read as PNG, and nothing it
// draws is an image whose format must be sniffed. Alone in its process, so that no other
// test can have loaded one first.
#include "ConverterFixture.h"

#include "platform/forms/Fonts.h"

#include <QFile>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The image plugins mapped into this process.
QStringList mappedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no maps>")};
    QStringList plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        if (at >= 0 && !plugins.contains(QString::fromUtf8(line.mid(at))))
            plugins << QString::fromUtf8(line.mid(at));
    }
    return plugins;
}

}  // namespace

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
