#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>

class QWidget;

namespace platform {

// An icon from the bytes of one image of an ICO file: a DIB (32 bits per pixel with its AND
// mask, its height counting both) or a PNG. A null icon when the bytes are no such image.
QIcon iconFromImage(const QByteArray& image);

// The icon of a PNG file or resource, null when it is none. Read as PNG alone: an icon made
// from a file name has every image plugin loaded to sniff the file's format.
QIcon pngIcon(const QString& path);

// Gives a window its small and big icon (Qt keeps one icon for both).
void setWindowIcons(QWidget* window, const QIcon& icon);

}  // namespace platform
