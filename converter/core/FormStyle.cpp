/*
 * Draws push button labels and group box frames itself and hands everything else to the base
 * style. For a label it takes the icon's pixmap, trims the clear columns at both sides, and
 * centres what is left with the caption as one group. Layout is done in logical pixels, while the
 * part cut from the picture is measured in device pixels.
 */
#include "converter/core/FormStyle.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

namespace converter {

namespace {

// Between the picture's opaque part and the caption, as the toolkit spaces them.
constexpr int kSpacing = 4;

// The columns of the picture that hold anything, in device pixels.
QRect opaqueColumns(const QImage& image)
{
    int left = 0;
    int right = image.width() - 1;
    const auto clear = [&](int x) {
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        return true;
    };
    // Both loops stop when the two sides meet, so a wholly clear picture keeps one column and the
    // width never turns negative.
    while (left < right && clear(left))
        ++left;
    while (right > left && clear(right))
        --right;
    return QRect(left, 0, right - left + 1, image.height());
}

}  // namespace

void FormStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // Only a label with both an icon and a caption needs the grouping; the cast gives null when
    // the option is not a button's.
    if (element != CE_PushButtonLabel || !button || button->icon.isNull() || button->text.isEmpty()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const bool enabled = button->state & State_Enabled;
    const qreal ratio = painter->device()->devicePixelRatio();
    const QPixmap picture = button->icon.pixmap(button->iconSize, ratio, enabled ? QIcon::Normal : QIcon::Disabled);
    const QRect source = opaqueColumns(picture.toImage().convertToFormat(QImage::Format_ARGB32));
    // Device pixels become logical ones here: 32 opaque columns at ratio 2 take 16 units of the
    // button.
    const QSize shown(qRound(source.width() / ratio), qRound(source.height() / ratio));
    const int textWidth = button->fontMetrics.horizontalAdvance(button->text);

    const QRect face = button->rect;
    // A face 100 wide with a picture of 16 and a caption of 50 leaves (100 - 16 - 4 - 50) / 2 = 15
    // on the left. A group wider than the face starts at its edge instead of before it.
    const int left = face.x() + std::max(0, (face.width() - shown.width() - kSpacing - textWidth) / 2);
    const QRect pictureRect(QPoint(left, face.y() + (face.height() - shown.height()) / 2), shown);
    const QRect textRect(left + shown.width() + kSpacing, face.y(), textWidth, face.height());
    // The rectangles are laid out left to right; visualRect mirrors them within the face for
    // right-to-left text.
    painter->drawPixmap(visualRect(button->direction, face, pictureRect), picture, source);
    proxy()->drawItemText(painter, visualRect(button->direction, face, textRect), Qt::AlignCenter | Qt::TextShowMnemonic,
                          button->palette, enabled, button->text, QPalette::ButtonText);
}

void FormStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (element != PE_FrameGroupBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A rounded outline with a light line inside it, as the toolkit's frame image looks.
    const QColor window = option->palette.color(QPalette::Window);
    // A pen one unit wide is centred on its path, so the half-unit inset keeps the line on whole
    // pixels and inside the rectangle.
    const QRectF outer = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    // The light line goes first, one unit further in, so the dark outline is painted over it where
    // the smoothed edges touch.
    painter->setPen(QPen(window.lighter(108), 1));
    painter->drawRoundedRect(outer.adjusted(1, 1, -1, -1), 2, 2);
    painter->setPen(QPen(window.darker(125), 1));
    painter->drawRoundedRect(outer, 2, 2);
    painter->restore();
}

}  // namespace converter
