#pragma once

#include <QByteArray>
#include <QIcon>

class QWidget;

namespace platform {

// An icon from the bytes of one image of an ICO file: a DIB (32 bits per pixel with its AND
// mask, its height counting both) or a PNG. A null icon when the bytes are no such image.
QIcon iconFromImage(const QByteArray& image);

// Gives a window its small and big icon (Qt keeps one icon for both).
void setWindowIcons(QWidget* window, const QIcon& icon);

}  // namespace platform
