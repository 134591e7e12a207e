#pragma once

#include <QProxyStyle>

namespace converter {

// The face of a push button with a picture beside its caption: the picture's opaque part and
// the caption as one group in the middle of the button, the picture on the side the text reads
// from. The toolkit's own face puts the caption against the frame once the picture, its clear
// margins and the caption are wider than the designed button.
class PictureButtonStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

}  // namespace converter
