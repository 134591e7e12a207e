#pragma once

#include <QProxyStyle>

namespace converter {

// What the window draws otherwise than the toolkit's own style:
// - a push button with a picture beside its caption: the picture's opaque part and the caption
//   as one group in the middle of the button, the picture on the side the text reads from. The
//   toolkit's face puts the caption against the frame once the picture, its clear margins and
//   the caption are wider than the designed button;
// - the frame of a group box, drawn with lines: the toolkit's own frame is an image file whose
//   loading has every image plugin loaded to sniff its format.
class FormStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};

}  // namespace converter
