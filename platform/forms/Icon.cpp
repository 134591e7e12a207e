/*
 * Turns icon bytes or a PNG file into a QIcon. iconFromImage looks at the first eight bytes: a PNG
 * signature leads to readPng, anything else to imageFromDib32, which checks the header before it
 * touches a pixel. A decoding failure travels as a null image and ends as a null icon, which
 * setWindowIcons ignores, so the window keeps the icon it had.
 */
#include "platform/forms/Icon.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>
#include <QtEndian>

namespace platform {
namespace {

QImage imageFromDib32(const QByteArray& dib)
{
    const auto* p = reinterpret_cast<const uchar*>(dib.constData());
    const qsizetype size = dib.size();
    if (size < 40)
        return {};
    const quint32 headerSize = qFromLittleEndian<quint32>(p);
    const qint32 width = qFromLittleEndian<qint32>(p + 4);
    const qint32 doubledHeight = qFromLittleEndian<qint32>(p + 8);
    const quint16 bitCount = qFromLittleEndian<quint16>(p + 14);
    // The limit of 1024 a side keeps the pixel data at 4 MiB or less, so the sizes computed below
    // cannot overflow. A height that is odd cannot count both the pixels and the mask.
    if (headerSize < 40 || bitCount != 32 || width <= 0 || width > 1024 || doubledHeight <= 0 ||
        doubledHeight % 2 != 0 || doubledHeight / 2 > 1024)
        return {};
    const int height = doubledHeight / 2;
    const qsizetype pixelBytes = qsizetype(width) * height * 4;
    // Mask rows hold one bit per pixel, padded to four bytes: a width of 48 gives (48 + 31) / 32 =
    // 2 units, or 8 bytes.
    const qsizetype maskStride = qsizetype((width + 31) / 32) * 4;
    if (qsizetype(headerSize) + pixelBytes > size)
        return {};
    const uchar* pixels = p + headerSize;
    const uchar* mask = pixels + pixelBytes;
    // The pixels must be complete, but a cut-off mask is merely ignored. A 16 by 16 image with a
    // 40-byte header needs 40 + 1024 bytes, and 64 more for its mask.
    const bool hasMask = qsizetype(headerSize) + pixelBytes + maskStride * height <= size;

    // When every alpha byte is zero, the alpha channel is taken as unused and the mask decides
    // instead; otherwise such an image would be wholly invisible.
    bool anyAlpha = false;
    for (qsizetype i = 3; i < pixelBytes; i += 4)
        anyAlpha = anyAlpha || pixels[i] != 0;

    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        // DIB rows run bottom-up.
        const uchar* row = pixels + qsizetype(height - 1 - y) * width * 4;
        const uchar* maskRow = hasMask ? mask + qsizetype(height - 1 - y) * maskStride : nullptr;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uchar* pixel = row + qsizetype(x) * 4;  // blue, green, red, alpha
            int alpha = pixel[3];
            if (!anyAlpha) {
                // The highest bit is the leftmost pixel: x = 10 tests bit 0x20 of byte 1. Without
                // a mask every pixel is opaque.
                const bool transparent = maskRow && (maskRow[x / 8] & (0x80 >> (x % 8)));
                alpha = transparent ? 0 : 255;
            }
            out[x] = qRgba(pixel[2], pixel[1], pixel[0], alpha);
        }
    }
    return image;
}

// PNG alone: a reader left to find the format from the content or the name asks every image
// plugin, and so loads each of them into the process.
QImage readPng(QIODevice* device)
{
    QImageReader reader(device, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    return reader.read();
}

}  // namespace

QIcon iconFromImage(const QByteArray& image)
{
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    QImage decoded;
    if (image.startsWith(pngSignature)) {
        QBuffer buffer;
        buffer.setData(image);
        if (buffer.open(QIODevice::ReadOnly))
            decoded = readPng(&buffer);
    } else
        decoded = imageFromDib32(image);
    if (decoded.isNull())
        return {};
    return QIcon(QPixmap::fromImage(decoded));
}

QIcon pngIcon(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QImage image = readPng(&file);
    if (image.isNull())
        return {};
    return QIcon(QPixmap::fromImage(image));
}

void setWindowIcons(QWidget* window, const QIcon& icon)
{
    if (window && !icon.isNull())
        window->setWindowIcon(icon);
}

}  // namespace platform
