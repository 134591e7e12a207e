// The designed face as the windows get it: Tahoma, or where it is missing a Persian stand-in
// with Tahoma's line spacing.
#include "platform/forms/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

bool installed(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// One line of mixed Persian and Latin text, as the windows show it.
QTextLine laidOut(QTextLayout& layout)
{
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(2000);
    layout.endLayout();
    return line;
}

}  // namespace

TEST(Fonts, PersianTextIsDrawnInTahomaOrItsUiStandIn)
{
    const QString expected = installed(QStringLiteral("Tahoma")) ? QStringLiteral("Tahoma")
                                                                 : QStringLiteral("Noto Sans Arabic UI");
    ASSERT_TRUE(installed(expected)) << "neither Tahoma nor fonts-noto-ui-core is installed";

    struct Case {
        int pixels;
        bool bold;
        int lineSpacing;  // at most, as Tahoma's own stand-in keeps it
    };
    // 13 px (9.75 pt) in the boxes, grids and labels; 12 px (9 pt) in the windows; 11 px bold in
    // VtxStartUp's strip.
    for (const Case c : {Case{13, false, 18}, Case{12, false, 17}, Case{11, true, 15}}) {
        SCOPED_TRACE(c.pixels);
        QTextLayout layout(QStringLiteral("اين خطا يعني مودم Port شماره را گرفته است ."),
                           platform::tahomaFont(c.pixels, c.bold));
        const QTextLine line = laidOut(layout);
        EXPECT_LE(line.height(), c.lineSpacing);
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QString family = run.rawFont().familyName();
            // Latin words may come from a Latin face; the Persian ones come from the stand-in.
            const bool standIn = family.compare(expected, Qt::CaseInsensitive) == 0;
            const bool latinFace = family.compare(QStringLiteral("Noto Sans"), Qt::CaseInsensitive) == 0;
            EXPECT_TRUE(standIn || latinFace) << family.toStdString();
        }
        EXPECT_EQ(QFontInfo(platform::tahomaFont(c.pixels)).family().compare(expected, Qt::CaseInsensitive), 0)
            << QFontInfo(platform::tahomaFont(c.pixels)).family().toStdString();
    }
}
