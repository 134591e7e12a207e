#include "transfer/sendagent/ProgressBarPalette.h"

#include <algorithm>
#include <cmath>

namespace sendagent {
namespace {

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

}  // namespace sendagent
