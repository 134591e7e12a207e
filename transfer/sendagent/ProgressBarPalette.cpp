#include "transfer/sendagent/ProgressBarPalette.h"

#include <QFontMetrics>
#include <QImage>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace sendagent {
namespace {

constexpr double kMaxContrast = 21;  // black on white

double channel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

// The background moved away from the text, as little as needed, until the text reads on it.
QColor behind(const QColor& background, const QColor& text)
{
    const QColor away = luminance(text) < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 0; step <= 20; ++step) {
        const QColor c = mixed(background, away, step / 20.0);
        if (contrastRatio(c, text) >= kMinTextContrast)
            return c;
    }
    return away;
}

// The least contrast of `text` over the pixels that the style draws where a bar like `like`, with
// `palette`, shows its text at `value`: the style does not paint the palette's colours as they
// are (it shades the fill, for one).
double drawnContrast(const QProgressBar& like, const QPalette& palette, const QColor& text, int value)
{
    QProgressBar probe;
    probe.setStyle(like.style());
    probe.setLayoutDirection(like.layoutDirection());
    probe.setFont(like.font());
    probe.setPalette(palette);
    probe.setRange(0, 100);
    probe.setValue(value);
    probe.setTextVisible(true);
    probe.setFormat(QString());
    probe.setAlignment(like.alignment());
    probe.resize(like.size());
    QImage drawn(probe.size(), QImage::Format_RGB32);
    drawn.fill(palette.color(QPalette::Window));
    probe.render(&drawn);

    const QFontMetrics metrics(like.font());
    QRect box(0, 0, metrics.horizontalAdvance(QStringLiteral("100.00%")) + 4, metrics.height());
    box.moveCenter(drawn.rect().center());
    box &= drawn.rect();
    double least = kMaxContrast;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            least = std::min(least, contrastRatio(text, QColor(drawn.pixel(x, y))));
    return least;
}

// The part of the bar that `value` shows (100: the fill, 0: the groove) moved further from the
// text, step by step, until the text reads on what the style draws of it.
void readableAsDrawn(const QProgressBar& like, QPalette& palette, QPalette::ColorRole role, int value)
{
    const QColor text = palette.color(QPalette::Text);
    const QColor away = luminance(text) < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
    const QColor calculated = palette.color(QPalette::Active, role);
    for (int step = 1; step <= 20 && drawnContrast(like, palette, text, value) < kMinTextContrast; ++step)
        palette.setColor(role, mixed(calculated, away, step / 20.0));
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette readableProgressPalette(QPalette palette)
{
    const QColor fill = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor groove = palette.color(QPalette::Active, QPalette::Base);
    auto worst = [&](const QColor& text) { return std::min(contrastRatio(text, fill), contrastRatio(text, groove)); };
    const QColor text = worst(QColor(Qt::black)) >= worst(QColor(Qt::white)) ? QColor(Qt::black) : QColor(Qt::white);
    palette.setColor(QPalette::Highlight, behind(fill, text));
    palette.setColor(QPalette::Base, behind(groove, text));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::HighlightedText, text);
    return palette;
}

QPalette readableProgressPalette(const QProgressBar& like, QPalette palette)
{
    palette = readableProgressPalette(std::move(palette));
    readableAsDrawn(like, palette, QPalette::Highlight, 100);
    readableAsDrawn(like, palette, QPalette::Base, 0);
    return palette;
}

}  // namespace sendagent
