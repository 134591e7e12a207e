// Draws the 32 x 32 pictures of the news list's icons into PNG files, one per name:
//   draw_icons <output folder>
#include "agents/newsboard/frmMainLayout.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QtMath>

#include <cstdio>
#include <initializer_list>

namespace {

// Shared palette. Outlines are mostly a darker() of one of these fills, so changing a colour here
// shifts its borders as well.
const QColor Blue(47, 111, 214), Green(46, 158, 68), Red(214, 52, 47), Grey(138, 143, 150);
const QColor Yellow(242, 194, 48), Orange(240, 138, 36), Dark(50, 50, 60), White(Qt::white);

// Goes by the name's ending: "flag_green" gives Green. A name with none of the four endings takes
// the caller's fallback, which is how each family of icons gets its own default colour.
QColor colourOf(const QString& name, const QColor& fallback)
{
    if (name.endsWith(u"_blue"))
        return Blue;
    if (name.endsWith(u"_green"))
        return Green;
    if (name.endsWith(u"_red"))
        return Red;
    if (name.endsWith(u"_grey"))
        return Grey;
    return fallback;
}

// The default rectangle leaves 2 units free on each side, enough for the outline, of which half
// the 1.5 width falls outside the shape. The pen and brush stay set on return, so a caller that
// draws on must choose its own.
void disc(QPainter& p, const QColor& fill, QRectF r = {2, 2, 28, 28})
{
    p.setPen(QPen(fill.darker(140), 1.5));
    p.setBrush(fill);
    p.drawEllipse(r);
}

// Clears the brush first, since an open path would otherwise be filled as if it were closed.
// Afterwards the painter has no brush and keeps this pen, so a filled shape that follows needs its
// brush set again.
void stroke(QPainter& p, const QPainterPath& path, const QColor& colour, double width)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

// The open path through the points, in order.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    // The list needs at least one point, because the first is read before the loop.
    path.moveTo(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        path.lineTo(*it);
    return path;
}

// x and y are the top left corner of the mark and s its width. checkMark(9, 10, 14) runs from (9,
// 17) down to (14.32, 22.32) and up to (23, 10).
QPainterPath checkMark(double x, double y, double s)
{
    QPainterPath path;
    path.moveTo(x, y + s * 0.5);
    path.lineTo(x + s * 0.38, y + s * 0.88);
    path.lineTo(x + s, y);
    return path;
}

// Ten corners, 36 degrees apart, that alternate between the outer and the inner radius. With
// centre (16, 17) and radii 14.5 and 6 the first is the tip at (16, 2.5) and the second the inner
// corner near (19.5, 12.1).
QPolygonF star(QPointF centre, double outer, double inner)
{
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 ? inner : outer;
        // Starts at minus 90 degrees, which points up because y grows downwards, so the star
        // stands on two tips.
        const double angle = -M_PI / 2 + i * M_PI / 5;
        points << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return points;
}

// Runs from the bottom tip up the left side to the notch, 28% down from the top, and back down a
// mirrored right side. For {3, 5, 26, 24} the tip is (16, 29) and the notch (16, 11.72). The
// control points lie outside r, but they only pull the curve and are not on it.
QPainterPath heart(QRectF r)
{
    QPainterPath path;
    const double w = r.width(), h = r.height();
    path.moveTo(r.left() + w / 2, r.top() + h);
    path.cubicTo(r.left() - w * 0.1, r.top() + h * 0.55, r.left() + w * 0.1, r.top() - h * 0.15, r.left() + w / 2,
                 r.top() + h * 0.28);
    path.cubicTo(r.left() + w * 0.9, r.top() - h * 0.15, r.left() + w * 1.1, r.top() + h * 0.55, r.left() + w / 2,
                 r.top() + h);
    return path;
}

// Bar and dot are both centred on x = 16. The dot starts 2 below the bar and is 4 high, so the
// whole mark ends at bottom + 6: a bottom of 20 puts the dot at 22 to 26.
void exclamation(QPainter& p, const QColor& colour, double top, double bottom)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(14.2, top, 3.6, bottom - top), 1.5, 1.5);
    p.drawEllipse(QRectF(14, bottom + 2, 4, 4));
}

void padlock(QPainter& p)
{
    QPainterPath shackle;
    shackle.moveTo(9, 15);
    shackle.lineTo(9, 10);
    // Qt counts angles counter-clockwise from three o'clock, so this starts at the left, (9, 10),
    // and the negative sweep goes over the top to (23, 10), exactly where the two legs stand.
    shackle.arcTo(QRectF(9, 3, 14, 14), 180, -180);
    shackle.lineTo(23, 15);
    stroke(p, shackle, Grey.darker(120), 3.5);
    p.setPen(QPen(Orange.darker(150), 1.5));
    p.setBrush(Yellow.darker(110));
    // Drawn after the shackle, so that the body, whose top is at 14, hides the leg ends at 15.
    p.drawRoundedRect(QRectF(5, 14, 22, 16), 3, 3);
    p.setBrush(Dark);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(14, 19, 4, 4));
}

// Covers the lower right corner, from 17 to 31, so it has to be drawn after the picture it marks.
void badge(QPainter& p, const QColor& colour, bool check)
{
    disc(p, colour, {17, 17, 14, 14});
    QPainterPath mark;
    if (check) {
        mark = checkMark(20.5, 21, 7.5);
    } else {
        mark.moveTo(21, 21);
        mark.lineTo(27, 27);
        mark.moveTo(27, 21);
        mark.lineTo(21, 27);
    }
    stroke(p, mark, White, 2.2);
}

// Builds the face in layers: disc, eyes, then a stroked mouth, or one drawn separately for "laugh"
// and "kiss". A mood that no branch knows gets a yellow face with two eyes and no mouth.
void smiley(QPainter& p, const QString& mood)
{
    disc(p, mood == u"angry" ? QColor(236, 110, 60) : Yellow);
    p.setPen(Qt::NoPen);
    p.setBrush(Dark);
    if (mood == u"love") {
        p.setBrush(Red);
        p.drawPath(heart({8, 9, 7, 7}));
        p.drawPath(heart({17, 9, 7, 7}));
    } else if (mood == u"wink") {
        p.drawEllipse(QRectF(10, 10, 4, 5));
        stroke(p, polyline({{18, 12.5}, {23, 12.5}}), Dark, 2);
    } else {
        p.drawEllipse(QRectF(10, 10, 4, 5));
        p.drawEllipse(QRectF(18, 10, 4, 5));
    }
    // Collects all the stroked lines of the face, so that one call draws them with the same pen.
    QPainterPath mouth;
    if (mood == u"happy" || mood == u"wink" || mood == u"love") {
        mouth.moveTo(9, 19);
        mouth.quadTo(16, 27, 23, 19);
    } else if (mood == u"sad" || mood == u"angry") {
        mouth.moveTo(10, 24);
        // A control point above the ends bends the curve into a frown: its middle is at 20.5,
        // higher than the ends at 24. The smile above does the reverse, with its middle at 23 and
        // its ends at 19.
        mouth.quadTo(16, 17, 22, 24);
    }
    // The brows join the mouth's path; each moveTo begins a separate line, so nothing connects
    // them to the mouth.
    if (mood == u"angry") {
        mouth.moveTo(8, 7);
        mouth.lineTo(14, 9.5);
        mouth.moveTo(24, 7);
        mouth.lineTo(18, 9.5);
    }
    // Still empty for "laugh" and "kiss", which draw their own mouths below.
    if (!mouth.isEmpty())
        stroke(p, mouth, Dark, 2);
    if (mood == u"laugh") {
        QPainterPath open;
        open.moveTo(8, 18);
        open.quadTo(16, 31, 24, 18);
        open.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Dark);
        p.drawPath(open);
    } else if (mood == u"kiss") {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Red, 2));
        p.drawEllipse(QRectF(13.5, 19, 5, 5));
    }
}

// Each name picks one branch, by the whole name or by a family prefix; a name that fits none
// leaves the image as it was. Colours, pens and, for "link", the coordinate system stay changed,
// so each picture needs a fresh painter.
void draw(QPainter& p, const QString& name)
{
    p.setRenderHint(QPainter::Antialiasing);
    if (name == u"info") {
        disc(p, Blue);
        p.setPen(Qt::NoPen);
        p.setBrush(White);
        p.drawEllipse(QRectF(14, 6.5, 4, 4));
        p.drawRoundedRect(QRectF(14.2, 13, 3.6, 12), 1.5, 1.5);
    } else if (name == u"help") {
        disc(p, Blue);
        QPainterPath q;
        q.moveTo(11, 12);
        // Begins at (11, 12), where the path already is, and sweeps 230 degrees clockwise over the
        // top to the lower right, near (19.2, 15.8). The line that follows leads back to the
        // middle.
        q.arcTo(QRectF(11, 7, 10, 10), 180, -230);
        q.lineTo(16, 19.5);
        stroke(p, q, White, 3.2);
        p.setBrush(White);
        // The 3.2 wide white pen from stroke is still set and widens the dot from 4 to 7.2.
        p.drawEllipse(QRectF(14, 22, 4, 4));
    } else if (name == u"ok_button") {
        disc(p, Green);
        stroke(p, checkMark(9, 10, 14), White, 3.5);
    } else if (name == u"warning") {
        p.setPen(QPen(Orange.darker(130), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Yellow);
        p.drawPolygon(QPolygonF({{16, 2.5}, {30, 28.5}, {2, 28.5}}));
        exclamation(p, Dark, 10, 20);
    } else if (name == u"alert") {
        QPolygonF octagon;
        // Starting at 22.5 degrees instead of 0 gives the octagon a flat top and bottom.
        for (int i = 0; i < 8; ++i)
            octagon << QPointF(16 + 14 * std::cos(M_PI / 8 + i * M_PI / 4), 16 + 14 * std::sin(M_PI / 8 + i * M_PI / 4));
        p.setPen(QPen(Red.darker(140), 1.5));
        p.setBrush(Red);
        p.drawPolygon(octagon);
        exclamation(p, White, 7, 19);
    } else if (name == u"favorite") {
        p.setPen(QPen(Orange.darker(130), 1.5));
        p.setBrush(Yellow);
        p.drawPolygon(star({16, 17}, 14.5, 6));
    } else if (name == u"favorite2") {
        p.setPen(QPen(Red.darker(140), 1.5));
        p.setBrush(Red);
        p.drawPath(heart({3, 5, 26, 24}));
    } else if (name == u"light_on") {
        QPainterPath rays;
        // Seven rays, 30 degrees apart, from due left over the top to due right, around the bulb's
        // own centre (16, 13). They start at radius 11, clear of the bulb's radius of 8.
        for (int i = 0; i < 7; ++i) {
            const double a = M_PI + i * M_PI / 6;
            rays.moveTo(16 + 11 * std::cos(a), 13 + 11 * std::sin(a));
            rays.lineTo(16 + 15 * std::cos(a), 13 + 15 * std::sin(a));
        }
        stroke(p, rays, Orange, 1.6);
        disc(p, Yellow, {8, 5, 16, 16});
        p.setPen(Qt::NoPen);
        p.setBrush(Grey);
        p.drawRoundedRect(QRectF(12, 21, 8, 8), 2, 2);
    } else if (name == u"clock") {
        disc(p, White);
        p.setPen(QPen(Dark, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        QPainterPath hands;
        hands.moveTo(16, 7);
        hands.lineTo(16, 16);
        hands.lineTo(23, 19);
        stroke(p, hands, Dark, 2.2);
    } else if (name == u"bookmark") {
        p.setPen(QPen(Red.darker(140), 1.5));
        p.setBrush(Red);
        p.drawPolygon(QPolygonF({{8, 2}, {24, 2}, {24, 30}, {16, 22}, {8, 30}}));
    } else if (name.startsWith(u"flag_")) {
        stroke(p, polyline({{6, 3}, {6, 30}}), Dark, 2.4);
        p.setPen(QPen(colourOf(name, Blue).darker(140), 1.2));
        p.setBrush(colourOf(name, Blue));
        QPainterPath cloth;
        // The lower edge is the upper one moved down by 14 and followed backwards: control points
        // (14, 1) and (20, 8) return as (20, 22) and (14, 15). Moving one edge means moving the
        // other to keep the cloth's height even.
        cloth.moveTo(7, 4);
        cloth.cubicTo(14, 1, 20, 8, 28, 4);
        cloth.lineTo(28, 18);
        cloth.cubicTo(20, 22, 14, 15, 7, 18);
        cloth.closeSubpath();
        p.drawPath(cloth);
    } else if (name == u"internet") {
        disc(p, Blue);
        QPainterPath lines;
        lines.addEllipse(QRectF(10, 2, 12, 28));
        lines.moveTo(16, 2);
        lines.lineTo(16, 30);
        // The two cross lines lie 5 above and below the centre, where a circle of radius 14 is
        // about 13 wide on each side, hence 3 to 29.
        lines.moveTo(3, 11);
        lines.lineTo(29, 11);
        lines.moveTo(3, 21);
        lines.lineTo(29, 21);
        stroke(p, lines, White, 1.4);
    } else if (name == u"link") {
        // Puts the origin at the centre and tilts the axes, so both links can be given as level
        // rectangles. They overlap from -1 to 1, the grey one on top.
        p.translate(16, 16);
        p.rotate(-45);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Blue, 3.2));
        p.drawRoundedRect(QRectF(-14, -5, 15, 10), 5, 5);
        p.setPen(QPen(Grey.darker(120), 3.2));
        p.drawRoundedRect(QRectF(-1, -5, 15, 10), 5, 5);
    } else if (name == u"mail") {
        p.setPen(QPen(Dark, 1.5));
        p.setBrush(White);
        p.drawRect(QRectF(3, 7, 26, 18));
        QPainterPath flap;
        flap.moveTo(3, 7);
        flap.lineTo(16, 18);
        flap.lineTo(29, 7);
        stroke(p, flap, Blue, 1.8);
    } else if (name == u"note_text") {
        p.setPen(QPen(Orange.darker(140), 1.5));
        p.setBrush(QColor(255, 243, 170));
        p.drawRect(QRectF(5, 3, 22, 26));
        QPainterPath lines;
        // Gives three lines, at 9, 14 and 19; the next would be 24, past the limit.
        for (int y = 9; y <= 23; y += 5) {
            lines.moveTo(9, y);
            lines.lineTo(23, y);
        }
        stroke(p, lines, Grey.darker(130), 1.5);
    } else if (name.startsWith(u"pin_")) {
        // The needle comes first, so that the head, which reaches down to 18, covers its upper end
        // at 16.
        stroke(p, polyline({{16, 16}, {16, 30}}), Grey.darker(140), 2);
        disc(p, colourOf(name, Red), {7, 2, 18, 16});
        p.setPen(Qt::NoPen);
        // Partly transparent white, so the highlight takes a tint of the head's colour.
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QRectF(11, 5, 5, 5));
    } else if (name.startsWith(u"place")) {
        QPainterPath marker;
        marker.moveTo(16, 30);
        marker.cubicTo(10, 21, 5, 17, 5, 12);
        // A half circle over the top from (5, 12) to (27, 12), the points where the two side
        // curves meet it. The tip is at (16, 30).
        marker.arcTo(QRectF(5, 1, 22, 22), 180, -180);
        marker.cubicTo(27, 17, 22, 21, 16, 30);
        const QColor colour = colourOf(name, Orange);
        p.setPen(QPen(colour.darker(140), 1.5));
        p.setBrush(colour);
        p.drawPath(marker);
        p.setBrush(White);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(12, 8, 8, 8));
    } else if (name == u"remove_button") {
        disc(p, Red);
        p.setPen(Qt::NoPen);
        p.setBrush(White);
        p.drawRoundedRect(QRectF(8, 14, 16, 4), 1.5, 1.5);
    } else if (name.startsWith(u"secure")) {
        // Every name in this family gets the padlock; only "secure_err" and "secure_ok" add a
        // badge.
        padlock(p);
        if (name == u"secure_err")
            badge(p, Red, false);
        else if (name == u"secure_ok")
            badge(p, Green, true);
    } else if (name.startsWith(u"smiley_")) {
        // Drops the 7 characters of "smiley_", so "smiley_wink" passes "wink".
        smiley(p, name.mid(7));
    } else if (name == u"stats") {
        p.setPen(Qt::NoPen);
        const QColor bars[] = {Blue, Green, Orange};
        const double heights[] = {12, 22, 16};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(bars[i]);
            // Bars 6 wide at x = 5, 13 and 21, all standing on y = 28. The height is subtracted
            // because y grows downwards: the first bar, 12 high, starts at 16.
            p.drawRect(QRectF(5 + i * 8, 28 - heights[i], 6, heights[i]));
        }
        stroke(p, polyline({{3, 3}, {3, 29}, {30, 29}}), Dark, 1.6);
    } else if (name.startsWith(u"tag_")) {
        const QColor colour = colourOf(name, Grey);
        p.setPen(QPen(colour.darker(150), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(colour);
        p.drawPolygon(QPolygonF({{3, 5}, {15, 4}, {29, 18}, {17, 30}, {3, 16}}));
        // The hole is painted white, not cut out, so it stays white on a coloured row.
        p.setBrush(White);
        p.drawEllipse(QRectF(7, 8, 5, 5));
    } else if (name == u"task") {
        p.setPen(QPen(QColor(120, 80, 40), 1.5));
        p.setBrush(QColor(170, 120, 70));
        p.drawRoundedRect(QRectF(4, 3, 24, 28), 3, 3);
        // Layers from back to front: board, paper, clip, check mark. The clip has to follow the
        // paper to stay on top.
        p.setPen(Qt::NoPen);
        p.setBrush(White);
        p.drawRect(QRectF(7, 7, 18, 21));
        p.setBrush(Grey);
        p.drawRoundedRect(QRectF(11, 1, 10, 5), 2, 2);
        stroke(p, checkMark(10, 12, 12), Green, 3);
    }
}

}  // namespace

// Returns 2 for a wrong call and 1 at the first file that cannot be written; the files saved
// before it stay.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_icons <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The result is not looked at: a folder that could not be made shows up below as a failed
    // save.
    QDir().mkpath(folder);
    for (const char* name : newsboard::layout::IconNames) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it must be cleared before anything is painted.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&image);
            draw(painter, QLatin1String(name));
        }
        const QString file = folder + u'/' + QLatin1String(name) + QStringLiteral(".png");
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "draw_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
