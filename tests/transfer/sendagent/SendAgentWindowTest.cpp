/*
 * Starts the file sender's window through the fixture's start(Launch) and checks what a user would
 * see: texts, places, skin, hidden mode, the two buttons during a transfer, and the legibility of
 * the progress text. Each test fills a Launch with file, theme, hidden flag, chunk or port, and
 * then reads the widgets of the form it gets back. Skins come from one file in the fixture's
 * temporary folder, so that file has to be written before start() is called. The last test
 * measures drawn pixels instead of palette entries, with the helpers luminance, contrast and
 * drawnTextContrast.
 */
#include "SendAgentTestSupport.h"

#include "transfer/sendagent/frmFileSenderTexts.h"

#include "common/SkinStyle.h"

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace texts = sendagent::texts;

namespace {

class Window : public testsupport::SendAgentTest {
protected:
    // A failed ASSERT leaves this helper but not the test that called it, so a skin that could not
    // be written shows up again there as one that did not load.
    void writeSkin()
    {
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Resource/Styles")));
        QFile f(m_dir.filePath(QStringLiteral("Resource/Styles/VtxO07.aws")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[NormalBlue]\nWindow=#102030\nWindowText=#f0f0f0\n");
    }
};

TEST_F(Window, WithoutAFileItWaitsShowingItsDesignTexts)
{
    Launch l;  // empty file path
    auto form = start(l);
    // That no connection is made cannot be waited for, so the event loop gets 100 ms in which a
    // wrong attempt would reach the station.
    QTest::qWait(100);
    EXPECT_TRUE(station.connections.empty());
    EXPECT_FALSE(form->ended());
    EXPECT_EQ(form->windowTitle(), texts::CaptionPrefix.toString() + QStringLiteral(" Station 3"));
    EXPECT_EQ(form->btnSend->text(), texts::Send.toString());
    EXPECT_EQ(form->lblStatusV->text(), QStringLiteral("?"));
    EXPECT_EQ(form->lblFileSizeV->text(), QStringLiteral("0 Bytes"));
    EXPECT_EQ(form->lblSpeedV->text(), QStringLiteral("0 KB/S"));
    EXPECT_EQ(form->pbText(), QStringLiteral("0%"));
    EXPECT_EQ(form->size(), QSize(320, 290));
    // The button ends at 250 + 68 = 318 and 228 + 59 = 287, just inside the 320 x 290 window.
    EXPECT_EQ(form->btnSend->geometry(), QRect(250, 228, 68, 59));
    EXPECT_EQ(form->lblElapTV->geometry(), QRect(-2, 110, 197, 22));
    EXPECT_TRUE(form->chkClose->isChecked());
    EXPECT_TRUE(form->closeWhenDone);
    EXPECT_EQ(form->layoutDirection(), Qt::RightToLeft);
    EXPECT_FALSE(form->windowIcon().isNull());

    // Two clicks check both directions, that the flag follows the box down and up again.
    form->chkClose->click();
    EXPECT_FALSE(form->closeWhenDone);
    form->chkClose->click();
    EXPECT_TRUE(form->closeWhenDone);
    form->btnSend->click();  // still nothing to send
    EXPECT_EQ(form->btnSend->text(), texts::Send.toString());

    // With no station name the title keeps the blank after the prefix.
    Launch unnamed;
    unnamed.station.clear();
    EXPECT_EQ(start(unnamed)->windowTitle(), texts::CaptionPrefix.toString() + u' ');
}

TEST_F(Window, NormalModeIsSkinnedByExactNameAndCentred)
{
    writeSkin();
    // The exact name, one with a trailing blank and one in lower case: the skin must load for the
    // first alone, though its file is there for all three.
    for (const char* theme : {"Vtx Blue O7", "Vtx Blue O7 ", "vtx blue o7"}) {
        SCOPED_TRACE(theme);
        Launch l;
        l.theme = QString::fromLatin1(theme);
        auto form = start(l);
        const bool exact = l.theme == u"Vtx Blue O7";
        EXPECT_EQ(form->SkinFramework1.loaded(), exact);
        if (exact) {
            EXPECT_EQ(form->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30));
        }
        // Masking with 1 tests that single flag and leaves the other option bits open.
        EXPECT_EQ(form->SkinFramework1.applyOptions() & 1, 1);
        ASSERT_EQ(form->SkinFramework1.excludedModules().size(), 6);
        EXPECT_EQ(form->SkinFramework1.excludedModules().first(), QStringLiteral("msado15.dll"));
        EXPECT_EQ(form->SkinFramework1.excludedModules().last(), QStringLiteral("msjint40.dll"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Centred on the whole screen, not on the part a taskbar leaves free. On a 1920 x 1080
        // screen at the origin this gives (1920 - 320) / 2 = 800 and (1080 - 290) / 2 = 395.
        EXPECT_EQ(form->pos(),
                  QPoint(screen.left() + (screen.width() - 320) / 2, screen.top() + (screen.height() - 290) / 2));
        EXPECT_EQ(form->windowType(), Qt::Window);
    }
}

TEST_F(Window, HiddenModeStaysOffScreenUnskinnedWithoutATaskbarButton)
{
    // The skin is present and its name is right, so hidden mode is the one reason left for it not
    // to load.
    writeSkin();
    Launch l;
    l.theme = QStringLiteral("Vtx Blue O7");
    l.hidden = QStringLiteral("true");
    auto form = start(l);
    EXPECT_TRUE(form->hiddenMode);
    // At x = -792 a window 320 wide ends at -472, left of a screen that starts at 0.
    EXPECT_EQ(form->pos(), QPoint(-792, 248));
    EXPECT_EQ(form->windowType(), Qt::Tool);
    // Qt calls a window visible once it is shown, wherever it lies, so this holds off screen too.
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->SkinFramework1.loaded());
    EXPECT_TRUE(form->SkinFramework1.excludedModules().isEmpty());
    EXPECT_FALSE(form->ended());  // nothing to send, so nothing has ended yet
}

// The two buttons while a transfer is under way: one closes the window, the other cancels.
TEST_F(Window, TheButtonsDuringATransfer)
{
    // 32 MiB is far more than one 64-unit chunk, so the transfer is still under way when the
    // button is clicked. The file is written once and serves both rounds.
    const QString file = writeFile(QStringLiteral("long.bin"), qsizetype{32} * 1024 * 1024);
    for (const bool cancelButton : {true, false}) {
        SCOPED_TRACE(cancelButton ? "btnCancel" : "btnSend");
        // Each round has a station of its own, held before the form starts, so that the transfer
        // cannot finish before the click.
        testsupport::FakeStation held;
        held.hold();
        Launch l;
        l.file = file;
        l.chunk = QStringLiteral("64");
        l.port = held.port();
        // The counter belongs to the fixture and would otherwise carry the first round's end into
        // the second.
        ends = 0;
        auto form = start(l);
        EXPECT_EQ(form->btnSend->text(), texts::CancelSend.toString());
        ASSERT_TRUE(testsupport::waitUntil([&] { return form->statusWord == texts::WordSending; }));
        (cancelButton ? form->btnCancel : form->btnSend)->click();
        EXPECT_TRUE(form->cancelFlag);
        EXPECT_EQ(form->btnSend->text(), texts::Send.toString());
        if (cancelButton) {
            EXPECT_TRUE(form->ended());
            EXPECT_EQ(ends, 1);
        } else {
            // This status text may come after the click has returned, so it is waited for, while
            // the flag and the button text are checked at once.
            ASSERT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Cancelled; }));
            EXPECT_FALSE(form->ended());
        }
        held.resume();  // the close queues behind the bytes held back
        EXPECT_TRUE(held.waitForPeerClose(0));
    }
}

}  // namespace

namespace {

// Turns a colour into its relative brightness: each channel is made linear, then weighted. The
// weights add up to 1, so black gives 0 and white 1. A channel of 10 (0.039) takes the straight
// part of the curve, one of 11 (0.043) the power.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The brighter colour goes on top, so the order of the arguments does not matter. Equal colours
// give 1, black on white 1.05 / 0.05 = 21.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The least contrast of the bar's text against every pixel it is drawn on: the bar grabbed with
// its text and without it, the pixels that differ are the text's and the same pixels without it
// what lies behind; the text's colour is the palette's (its glyphs are too thin to show it whole).
// The thin edge of the fill, which grows from the right, is left out; -1 when no text was found.
double drawnTextContrast(QProgressBar* bar, const QString& text)
{
    // The first filled column, counted from the left because the fill grows from the right: a bar
    // 200 wide at 30 gives 200 - 60 = 140. This takes the bar's range to be 0 to 100.
    const int edge = bar->width() - bar->width() * bar->value() / 100;
    const bool partial = bar->value() > 0 && bar->value() < 100;
    const QRgb ink = bar->palette().color(QPalette::Text).rgb();
    // One ink is measured over both parts of the bar, so the colour for text on the fill has to
    // equal the colour for text beside it.
    EXPECT_EQ(bar->palette().color(QPalette::HighlightedText).rgb(), ink);
    // The text is taken out for the first grab and set for the second. Nothing else may change
    // between them, or pixels that are not text would count as text.
    bar->setFormat(QString());
    const QImage plain = bar->grab().toImage();
    bar->setFormat(text);
    const QImage withText = bar->grab().toImage();
    // 21 is the highest contrast there can be, so the first text pixel replaces it or equals it.
    double least = 21;
    int glyph = 0;
    // Columns within 5 pixels of the edge are passed over while the bar is partly filled; at 0 and
    // 100 there is no edge inside it and every column counts.
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != withText.pixel(x, y) && !(partial && std::abs(x - edge) <= 5)) {
                ++glyph;
                least = std::min(least, contrast(ink, plain.pixel(x, y)));
            }
    // Fewer than 20 differing pixels count as no text, and -1 then fails the caller's lower limit
    // instead of passing with 21.
    return glyph < 20 ? -1 : least;
}

// Measured on what the style draws, which is not the palette: it lightens the fill toward its top.
TEST_F(Window, TheProgressTextReadsOnEverySkinOverTheFilledAndTheUnfilledPart)
{
    const struct {
        const char* name;
        const char* colours;  // "" for no skin
    } skins[] = {
        {"no skin", ""},
        {"stand-in", "Window=#eef0f3\nWindowText=#1b1d21\nBase=#ffffff\nText=#14161a\nHighlight=#2f6db5\n"
                     "HighlightedText=#ffffff\n"},
        {"dark", "Window=#252526\nWindowText=#f0f0f0\nBase=#1e1e1e\nText=#f0f0f0\nHighlight=#3399ff\n"
                 "HighlightedText=#ffffff\n"},
        {"black and yellow", "Window=#000000\nWindowText=#ffff00\nBase=#000000\nText=#ffff00\nHighlight=#ffff00\n"
                             "HighlightedText=#000000\n"},
        {"light on light", "Window=#f4f4f4\nWindowText=#000000\nBase=#fafafa\nText=#000000\nHighlight=#a0d0ff\n"
                           "HighlightedText=#000000\n"},
    };
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Resource/Styles")));
    for (const auto& skin : skins) {
        Launch l;
        // An empty colour string writes no file and leaves the theme as Launch sets it.
        if (*skin.colours) {
            QFile f(m_dir.filePath(QStringLiteral("Resource/Styles/VtxO07.aws")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray("[NormalBlue]\n") + skin.colours);
            // Closed before the form starts, so that the buffered colours are on disk when the
            // skin is read.
            f.close();
            l.theme = QStringLiteral("Vtx Blue O7");
        }
        auto form = start(l);
        EXPECT_EQ(form->SkinFramework1.loaded(), *skin.colours != 0);
        form->show();
        // Empty, partly filled on either count, and full: the text is measured over the bare bar,
        // over both parts and over the fill.
        for (const int value : {0, 30, 50, 100}) {
            const QString text = value == 0 ? texts::ZeroPercent.toString() : QStringLiteral("%1.00%").arg(value);
            SCOPED_TRACE(std::string(skin.name) + " " + text.toStdString());
            form->PB->setValue(value);
            EXPECT_GE(drawnTextContrast(form->PB, text), 4.5);
        }
    }
}

}  // namespace
