// The demo's skin files: the designed dark-red warning and grey version label stay readable on
// them, and disabled controls look disabled.
#include "platform/forms/Skin.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white; the three weights add up
// to 1.
double luminance(const QColor& c)
{
    // Undoes the sRGB gamma, with a linear stretch near black. For 192, s is about 0.753 and the
    // result about 0.527.
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The order of the colours does not matter, and the 0.05 keeps black from dividing by zero. Black
// on white gives 1.05 / 0.05 = 21.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(DemoSkins, DesignedTextColoursStayReadableAndDisabledControlsLookDisabled)
{
    // Checks the formula itself at its upper end before any skin is judged by it.
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess script;
    script.start(QStringLiteral("bash"), {QStringLiteral(ROVU_TOOLS_DIR "/demo/write-skins.sh"), dir.path()});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();

    // The red has a luminance of about 0.112, so a ratio of 4.5 needs a background of at least
    // 0.162 * 4.5 - 0.05, about 0.68. The grey is darker and gets by with about 0.41.
    const QColor warning(192, 0, 0);
    const QColor versionLabel(64, 64, 64);
    int groups = 0;
    for (const char* file : {"VtxO07.aws", "VtxO07.ars", "VtxO10.aws", "VtxO10.ars"}) {
        const QString path = dir.filePath(QLatin1String(file));
        for (const QString& group : QSettings(path, QSettings::IniFormat).childGroups()) {
            SCOPED_TRACE(std::string(file) + " [" + group.toStdString() + "]");
            ++groups;
            const QPalette p = platform::loadSkinPalette(path, group + QStringLiteral(".ini"), QPalette());
            // These two text colours are fixed, so they must suit the window background in both
            // states.
            for (const QPalette::ColorGroup state : {QPalette::Active, QPalette::Disabled}) {
                EXPECT_GE(contrast(warning, p.color(state, QPalette::Window)), 4.5);
                EXPECT_GE(contrast(versionLabel, p.color(state, QPalette::Window)), 4.5);
            }
            EXPECT_GE(contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)), 4.5);
            EXPECT_GE(contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)), 4.5);
            EXPECT_GE(contrast(p.color(QPalette::Text), p.color(QPalette::Base)), 4.5);
            for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
                EXPECT_NE(p.color(QPalette::Disabled, role), p.color(QPalette::Active, role)) << role;
        }
    }
    // A skin file that is missing or unreadable yields no groups and the loops would pass without
    // checking it; the total catches that.
    EXPECT_EQ(groups, 16);
}

}  // namespace
