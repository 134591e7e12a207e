/*
 * Feeds single images cut out of ICO fixtures to platform::iconFromImage() and compares the
 * resulting pixels, covering masks, alpha, PNG data and unusable bytes. entry0() finds an image
 * through the file's directory and imageOf() turns the icon back into pixels that can be read. The
 * remaining tests check that a null icon leaves a window's icon alone, and that reading PNG data
 * brings no image plugin into the process.
 */
#include "platform/forms/Icon.h"
#include "support/MappedPlugins.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(ROVU_FIXTURES "/icons/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes that directory entry 0 of an ICO file describes.
QByteArray entry0(const QByteArray& ico)
{
    // The file header takes 6 bytes and entry 0 follows it. The image's size is 8 bytes into the
    // entry, at 6 + 8 = 14, and its offset 12 bytes in, at 6 + 12 = 18.
    const auto* p = reinterpret_cast<const uchar*>(ico.constData());
    return ico.mid(qFromLittleEndian<quint32>(p + 18), qFromLittleEndian<quint32>(p + 14));
}

QImage imageOf(const QIcon& icon)
{
    // A null icon has no sizes, so value(0) gives an invalid size and the result is a null image,
    // which the callers' size checks catch.
    return icon.pixmap(icon.availableSizes().value(0)).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(Icon, ADibWithoutAlphaTakesItsTransparencyFromTheMask)
{
    const QIcon icon = platform::iconFromImage(entry0(fixture("mask32.ico")));
    ASSERT_FALSE(icon.isNull());
    const QImage image = imageOf(icon);
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.pixel(24, 5), qRgba(255, 0, 0, 255));  // right half: opaque red
    EXPECT_EQ(qAlpha(image.pixel(8, 5)), 0);               // left half: masked out
}

TEST(Icon, ADibWithAlphaKeepsIt)
{
    const QImage image = imageOf(platform::iconFromImage(entry0(fixture("alpha32.ico"))));
    ASSERT_EQ(image.size(), QSize(32, 32));
    // The tolerance of 1 lets 127 to 129 pass, as converting between image formats may round the
    // alpha.
    EXPECT_NEAR(qAlpha(image.pixel(3, 3)), 128, 1);
    EXPECT_EQ(qRed(image.pixel(3, 3)), 0);
    EXPECT_GT(qGreen(image.pixel(3, 3)), 0);
}

TEST(Icon, APngImage)
{
    const QImage image = imageOf(platform::iconFromImage(entry0(fixture("png32.ico"))));
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.pixel(16, 16), qRgba(255, 0, 255, 255));
}

TEST(Icon, BytesThatAreNoImageGiveANullIcon)
{
    const QByteArray dib = entry0(fixture("mask32.ico"));
    QByteArray eightBit = dib;
    // This copy differs from the good image in one byte, so a null icon can only come from the
    // changed depth.
    eightBit[14] = 8;  // bits per pixel
    const QByteArray cases[] = {
        QByteArray(),  entry0(fixture("garbage.ico")),
        dib.left(100),  // pixels cut off
        eightBit,      QByteArray("\x89PNG\r\n\x1a\nnot really", 18),
    };
    for (const QByteArray& bytes : cases)
        EXPECT_TRUE(platform::iconFromImage(bytes).isNull()) << bytes.size();
}

TEST(Icon, ANullIconLeavesTheWindowIcon)
{
    QWidget window;
    const QIcon red = platform::iconFromImage(entry0(fixture("mask32.ico")));
    platform::setWindowIcons(&window, red);
    // The cache key identifies the icon's contents, so an equal key after the second call shows
    // that the red icon was not replaced.
    const qint64 key = window.windowIcon().cacheKey();
    platform::setWindowIcons(&window, QIcon());
    EXPECT_EQ(window.windowIcon().cacheKey(), key);
}

TEST(Icon, PngImagesAreReadWithoutLoadingAnyImagePlugin)
{
    // The check at the end proves something only if no plugin was mapped beforehand, so this test
    // depends on what ran earlier in the same process.
    ASSERT_TRUE(testsupport::mappedImagePlugins().isEmpty())
        << testsupport::mappedImagePlugins().join(u' ').toStdString();
    const QByteArray png = entry0(fixture("png32.ico"));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("icon.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(png) == png.size());
    file.close();

    EXPECT_EQ(imageOf(platform::pngIcon(file.fileName())).pixel(16, 16), qRgba(255, 0, 255, 255));
    EXPECT_EQ(imageOf(platform::iconFromImage(png)).pixel(16, 16), qRgba(255, 0, 255, 255));
    // Bytes that are no PNG are not handed to another reader either.
    QFile notPng(dir.filePath(QStringLiteral("gif.png")));
    // The length is passed because the data contains zero bytes, at which a plain C string would
    // end.
    ASSERT_TRUE(notPng.open(QIODevice::WriteOnly) && notPng.write("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14) == 14);
    notPng.close();
    EXPECT_TRUE(platform::pngIcon(notPng.fileName()).isNull());
    EXPECT_TRUE(testsupport::mappedImagePlugins().isEmpty())
        << testsupport::mappedImagePlugins().join(u' ').toStdString();
}

}  // namespace
