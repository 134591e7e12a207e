/*
 * Checks that a window gets its icon from an icon resource of the program, named by id and type.
 * Each test calls getMeICON and looks at the window afterwards: the colour of one pixel tells
 * which image was taken, and the icon's cache key tells whether the icon was touched at all.
 * Failures show as records in the log folder of the base fixture.
 */
#include "common/FormIcon.h"

#include "common/ErrorLog.h"
#include "support/LogReader.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "support/LogFolderTest.h"

#include <gtest/gtest.h>

namespace {

const QString kCustom = QStringLiteral("CUSTOM");

// The colour in the middle of the right half of the window's icon.
QColor iconColour(const QWidget& window)
{
    const QIcon icon = window.windowIcon();
    // A window without an icon has no sizes, so value(0) is an empty size, the image is null and
    // an invalid colour comes back.
    const QImage image = icon.pixmap(icon.availableSizes().value(0)).toImage();
    // In a 32 by 32 image this is the pixel at 24, 16.
    return image.isNull() ? QColor() : image.pixelColor(image.width() * 3 / 4, image.height() / 2);
}

class FormIconTest : public testsupport::LogFolderTest {
protected:
    QWidget m_window;
};

TEST_F(FormIconTest, TheIconIsTheImageOfEntryZero)
{
    const struct {
        const char* id;
        QColor colour;
        QSize size;
    } cases[] = {
        {"101", Qt::red, QSize(32, 32)},      // 32-bit DIB with its mask; entry 1 is blue
        {"102", Qt::magenta, QSize(32, 32)},  // PNG
        {"103", Qt::yellow, QSize(16, 16)},   // 16 entries, entry 0 the smaller one, stored past offset 4096
    };
    for (const auto& c : cases) {
        // A new window for each case, so an icon left by the case before cannot pass for the right
        // one.
        QWidget window;
        common::getMeICON(&window, QString::fromLatin1(c.id), kCustom);
        EXPECT_EQ(iconColour(window), c.colour) << c.id;
        EXPECT_EQ(window.windowIcon().availableSizes().value(0), c.size) << c.id;
    }
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(FormIconTest, TheSecondCallGivesTheSecondIcon)
{
    common::getMeICON(&m_window, QStringLiteral("101"), kCustom);
    common::getMeICON(&m_window, QStringLiteral("102"), kCustom);
    EXPECT_EQ(iconColour(m_window), QColor(Qt::magenta));
}

TEST_F(FormIconTest, AResourceThatCannotHoldItsImageWritesOneRecordAndKeepsTheIcon)
{
    const struct {
        const char* id;
        const char* errNum;
    } cases[] = {
        {"104", "9"},     // entry 0's image runs past the end
        {"105", "9"},     // too short for entry 0
        {"999", "1813"},  // no such resource
    };
    // A good icon comes first, so that keeping the old one can be told from having none.
    common::getMeICON(&m_window, QStringLiteral("101"), kCustom);
    const qint64 before = m_window.windowIcon().cacheKey();
    for (const auto& c : cases) {
        // Records pile up over the cases, so each case is measured against the count just before
        // it.
        const qsizetype had = records().size();
        common::getMeICON(&m_window, QString::fromLatin1(c.id), kCustom);
        EXPECT_EQ(m_window.windowIcon().cacheKey(), before) << c.id;
        const auto r = records();
        ASSERT_EQ(r.size(), had + 1) << c.id;
        EXPECT_EQ(r.back().subFunc, QStringLiteral("getMeICON"));
        EXPECT_EQ(r.back().className, QStringLiteral("Module | mFormIcon32bit"));
        EXPECT_EQ(r.back().errNum, QLatin1String(c.errNum)) << c.id;
    }
}

TEST_F(FormIconTest, BytesThatMakeNoIconAreNoError)
{
    // Unlike the cases above, this resource leaves no record, and the window just keeps its icon.
    common::getMeICON(&m_window, QStringLiteral("101"), kCustom);
    const qint64 before = m_window.windowIcon().cacheKey();
    common::getMeICON(&m_window, QStringLiteral("106"), kCustom);
    EXPECT_EQ(m_window.windowIcon().cacheKey(), before);
    EXPECT_TRUE(records().isEmpty());
}

}  // namespace
