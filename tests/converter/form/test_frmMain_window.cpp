// The window as it opens: its controls, its start state, the status bar and the skin files.
#include "ConverterFixture.h"

#include "platform/PlatformError.h"

#include "converter/core/frmMainLayout.h"
#include "converter/core/frmMainTexts.h"

#include "platform/forms/Fonts.h"
#include "platform/forms/StatusBar.h"
#include "support/LogReader.h"
#include "support/Eventually.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace converter;
using namespace testsupport;

namespace {

// Checks the window from its start-up to its end, through its public members, the error log and,
// for drawing, grabbed images. There is no shared window: a test makes its own, with
// harness.makeWindow or straight from harness.services. That leaves room to put style files in the
// folder or swap a service first, which must happen before the window is made because start-up
// reads them. A start without style files writes two log records, so tests that look for other
// records filter by their text or sub-function.
class WindowTest : public ::testing::Test {
protected:
    ConverterFolder folder;
    ConverterHarness harness{folder};
};

// In these tests pane 1001 carries the message and pane 1002 the percentage.
QString paneText(frmMain& w, int id)
{
    return w.StatusBar->findPane(id)->text();
}

}  // namespace

TEST_F(WindowTest, OpensWithTheDesignedControlsInTheirPlaces)
{
    auto w = harness.makeWindow();
    EXPECT_EQ(w->windowTitle(), texts::Caption.toString());
    EXPECT_EQ(w->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(w->gbox1->geometry(), layout::gbox1);
    EXPECT_TRUE(w->gbox1->title().isEmpty());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w->lblCopyRight[i]->text(), texts::CopyRight[i].toString());
        EXPECT_EQ(w->lblCopyRight[i]->geometry(), layout::lblCopyRight[i]);
        EXPECT_EQ(w->lblCopyRight[i]->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    }
    EXPECT_EQ(w->lblUserInfo->text(), texts::UserInfo.toString());
    EXPECT_EQ(w->txtBuPath->geometry(), layout::txtBuPath);
    EXPECT_EQ(w->btnSelectPath->text(), QStringLiteral("..."));
    EXPECT_EQ(w->btnOk->text(), texts::Ok.toString());
    EXPECT_EQ(w->btnOk->geometry(), layout::btnOk);
    EXPECT_EQ(w->btnCancel->text(), texts::Cancel.toString());
    EXPECT_EQ(w->btnCancel->geometry(), layout::btnCancel);
    // The two pictures come from the program itself, not from whatever icon theme is installed.
    for (const auto& [button, picture] :
         {std::pair{w->btnOk, ":/converter/ok.png"}, std::pair{w->btnCancel, ":/converter/cancel.png"}}) {
        // QImage comparison takes the format into account, so both sides are brought to the same
        // one.
        const QImage expected = QPixmap(QLatin1String(picture)).toImage().convertToFormat(QImage::Format_ARGB32);
        // Without this a missing resource could pass, since two null images compare equal.
        ASSERT_FALSE(expected.isNull()) << picture;
        EXPECT_EQ(button->iconSize(), QSize(32, 32));
        EXPECT_EQ(button->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32), expected) << picture;
    }
    for (const layout::Box& row : layout::Boxes) {
        QCheckBox* box = (*w).*row.box;
        EXPECT_EQ(box->text(), row.caption.toString());
        EXPECT_EQ(box->geometry(), row.place);
        // Geometry is relative to the parent, so the places in layout::Boxes hold only while the
        // group box is that parent.
        EXPECT_EQ(box->parentWidget(), w->gbox1);
        EXPECT_EQ(box->layoutDirection(), Qt::RightToLeft);
    }
    EXPECT_EQ(w->font().family(), QStringLiteral("Tahoma"));
    // pixelSize gives -1 for a font sized in points, so this also holds the window to a size in
    // pixels.
    EXPECT_EQ(w->font().pixelSize(), 12);
    EXPECT_EQ(w->chkGuestUsers->font().pixelSize(), 13);
    EXPECT_TRUE(w->lblDBVersion->font().bold());
    EXPECT_EQ(w->width(), 440);
    // The window has not been shown, so isVisible would be false for any child. isVisibleTo tells
    // whether the label would appear along with the window.
    EXPECT_FALSE(w->lblDBVersion->isVisibleTo(w.get()));
    EXPECT_TRUE(w->txtBuPath->text().isEmpty());
}

TEST_F(WindowTest, OpensCentredWithAFixedSize)
{
    auto w = harness.makeWindow();
    w->show();
    // The available area leaves out task bars and the like. The distance below is the sum of both
    // offsets: 10 across and 20 down just passes.
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Within the width of a window frame; a window left where the system puts it is far off.
    EXPECT_LE((w->geometry().center() - centre).manhattanLength(), 30);
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(WindowTest, TabOrderRunsFromThePathBoxToTheButtons)
{
    auto w = harness.makeWindow();
    QList<QWidget*> expected{w->txtBuPath, w->btnSelectPath};
    for (const layout::Box& row : layout::Boxes)
        expected.append((*w).*row.box);
    expected << w->btnOk << w->btnCancel;
    // The focus chain also holds widgets that take no focus, so even a label between two of these
    // would fail. Twelve widgets give eleven pairs; the last one is not followed, as the chain
    // runs in a circle.
    for (qsizetype i = 0; i + 1 < expected.size(); ++i)
        EXPECT_EQ(expected[i]->nextInFocusChain(), expected[i + 1]) << i;
}

TEST_F(WindowTest, StatusBarStartsAtRest)
{
    auto w = harness.makeWindow();
    EXPECT_TRUE(paneText(*w, 1001).isEmpty());
    EXPECT_FALSE(w->ProgressPane->isVisible());
    EXPECT_EQ(paneText(*w, 1002), QStringLiteral("0 % "));
    EXPECT_NO_THROW(w->StatusBar->findPane(1005));
    EXPECT_EQ(w->StatusBar->font().family(), QStringLiteral("Tahoma"));
}

TEST_F(WindowTest, ProgressValuesShowAndHideThePane)
{
    auto w = harness.makeWindow();
    w->setProgressValue(25);
    EXPECT_TRUE(w->ProgressPane->isVisible());
    EXPECT_EQ(w->ProgressPane->pos(), 25);
    EXPECT_EQ(paneText(*w, 1002), QStringLiteral("25 % "));
    EXPECT_EQ(paneText(*w, 1001), texts::PleaseWait.toString());

    // 99 is the highest whole value that still shows the pane.
    w->setProgressValue(99);
    EXPECT_TRUE(w->ProgressPane->isVisible());
    EXPECT_EQ(paneText(*w, 1002), QStringLiteral("99 % "));

    // 100 hides the pane and puts the percentage back to 0, but leaves the message, because
    // reaching the end of the count is not yet a return to rest.
    w->setProgressValue(100);
    EXPECT_FALSE(w->ProgressPane->isVisible());
    EXPECT_EQ(paneText(*w, 1002), QStringLiteral("0 % "));
    EXPECT_EQ(paneText(*w, 1001), texts::PleaseWait.toString());

    // 30 brings the pane and the message back, so that 0 has something to remove. Unlike 100, 0
    // clears the message too.
    w->setProgressValue(30);
    w->setProgressValue(0);
    EXPECT_FALSE(w->ProgressPane->isVisible());
    EXPECT_TRUE(paneText(*w, 1001).isEmpty());
}

TEST_F(WindowTest, StatusTextClearsItselfOnlyWhenAsked)
{
    auto w = harness.makeWindow();
    w->setStatusText(QStringLiteral("refused"), true);
    EXPECT_TRUE(w->tmrStatus->isActive());
    // The clearing comes from a timer, so it needs a running event loop and is polled for up to
    // two seconds.
    ASSERT_TRUE(testsupport::eventually([&] { return (paneText(*w, 1001)) == (QString()); }, 2000));
    EXPECT_FALSE(w->tmrStatus->isActive());

    // A text without clearing within the interval stays, and the pending clearing is cancelled.
    w->setStatusText(QStringLiteral("first"), true);
    w->setStatusText(QStringLiteral("stays"), false);
    EXPECT_FALSE(w->tmrStatus->isActive());
    // qWait keeps handling events. With a plain sleep no timer could fire, and a clearing left
    // pending would go unnoticed.
    QTest::qWait(150);
    EXPECT_EQ(paneText(*w, 1001), QStringLiteral("stays"));

    // An empty text with clearing clears and leaves the timer off.
    w->setStatusText(QString(), true);
    EXPECT_TRUE(paneText(*w, 1001).isEmpty());
    EXPECT_FALSE(w->tmrStatus->isActive());
}

TEST_F(WindowTest, MissingStyleFilesLeaveThePlainLookWithARecordPerStep)
{
    auto w = harness.makeWindow();
    EXPECT_FALSE(w->SkinFramework1.loaded());
    // The two loads fail; applying no skin is no further failure.
    const auto records = readErrorLog(folder.logFile());
    // Stops here on another count, since records[0] and records[1] are read below.
    ASSERT_EQ(records.size(), 2);
    for (const LogRecord& r : records) {
        EXPECT_EQ(r.project, QStringLiteral("Drevik Dadir Rovu DB Converter"));
        EXPECT_EQ(r.className, QStringLiteral("Form | frmMain"));
        EXPECT_EQ(r.subFunc, QStringLiteral("Form_Load"));
    }
    // The order of the records fixes the order of the loads: first the .aws file, then the .ars
    // file.
    EXPECT_TRUE(records[0].errDescription.contains(QStringLiteral("VtxO10.aws")));
    EXPECT_TRUE(records[1].errDescription.contains(QStringLiteral("VtxO10.ars")));
    // The window still works.
    EXPECT_TRUE(w->btnOk->isEnabled());
    // The list of excluded modules is filled even though both loads failed.
    EXPECT_EQ(w->SkinFramework1.excludedModules().size(), 18);
}

TEST_F(WindowTest, StyleFilesGiveTheWindowTheirColours)
{
    // The files must be in place before makeWindow, as the loads are part of start-up.
    QDir().mkpath(folder.appFolder() + QStringLiteral("Styles"));
    QFile aws(folder.appFolder() + QStringLiteral("Styles/VtxO10.aws"));
    ASSERT_TRUE(aws.open(QIODevice::WriteOnly));
    // The two files give Window different values, 0x20 here and 0x30 in the other, so the checks
    // can tell which file coloured the window and which the status bar.
    aws.write("[NormalBlack]\nWindow=#202020\nWindowText=#eeeeee\n");
    // Closing writes out the buffered text; otherwise the window could read an empty file.
    aws.close();
    QFile ars(folder.appFolder() + QStringLiteral("Styles/VtxO10.ars"));
    ASSERT_TRUE(ars.open(QIODevice::WriteOnly));
    ars.write("[Office2010Black]\nWindow=#303030\n");
    ars.close();

    auto w = harness.makeWindow();
    EXPECT_TRUE(w->SkinFramework1.loaded());
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(w->StatusBar->palette().color(QPalette::Window), QColor(0x30, 0x30, 0x30));
    // Looks at the lowest bit alone; other options may be set beside it.
    EXPECT_EQ(w->SkinFramework1.applyOptions() & 1, 1);
    EXPECT_TRUE(readErrorLog(folder.logFile()).isEmpty());
}

TEST_F(WindowTest, TheFrameAroundThePathBoxHandsTheFocusOn)
{
    auto w = harness.makeWindow();
    w->show();
    // A widget has the focus only in an active window, and activation arrives through events,
    // which is why the result is awaited and not read at once.
    w->activateWindow();
    w->txtBUPathGhaleb->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(testsupport::eventually([&] { return w->txtBuPath->hasFocus(); }, 2000));
}

TEST_F(WindowTest, CancelAndTheCloseBoxBothEndTheProgram)
{
    {
        // The inner scope destroys this window before the second one is made.
        auto w = harness.makeWindow();
        w->show();
        QTest::mouseClick(w->btnCancel, Qt::LeftButton);
        EXPECT_TRUE(harness.ended);
        EXPECT_FALSE(w->OldConnection);
    }
    // Without the reset, the second check would pass on what the Cancel button had set.
    harness.ended = false;
    auto w = harness.makeWindow();
    w->show();
    w->close();
    EXPECT_TRUE(harness.ended);
}

TEST_F(WindowTest, AnotherCopyRunningEndsTheProgramBeforeAnythingElse)
{
    auto services = harness.services();
    // The service is replaced in a copy and the window built from it directly, since the question
    // is asked during construction.
    services.anotherCopyRunning = [] { return true; };
    frmMain w(services);
    EXPECT_TRUE(harness.ended);
    // An empty folder shows that start-up stopped before setting it. The absent log confirms this,
    // as the loads without style files would have written to it.
    EXPECT_TRUE(w.appFolder.isEmpty());
    EXPECT_FALSE(QFile::exists(folder.logFile()));
}

TEST_F(WindowTest, ALockThatCannotBeMadeCostsOneRecordAndTheWindowGoesOn)
{
    QDir().mkpath(folder.appFolder() + QStringLiteral("Styles"));
    auto services = harness.services();
    // The return type must be spelled out: a lambda that only throws is deduced as void and would
    // not fit a service that answers with a bool.
    services.anotherCopyRunning = []() -> bool {
        throw platform::PlatformError(platform::errnum::Fail, QStringLiteral("InstanceLock"),
                                      QStringLiteral("The lock file /run/x.lock cannot be made: Permission denied"));
    };
    frmMain w(services);
    // A failed check counts as no other copy running, so start-up carries on.
    EXPECT_FALSE(harness.ended);
    EXPECT_EQ(w.appFolder, folder.appFolder());
    const auto records = readErrorLog(folder.logFile());
    // The Styles folder is empty, so Form_Load can have further records here; the lock's file name
    // picks out the one that matters.
    const auto lockRecords = std::count_if(records.begin(), records.end(), [](const LogRecord& r) {
        return r.subFunc == QStringLiteral("Form_Load") && r.errDescription.contains(QStringLiteral("x.lock"));
    });
    EXPECT_EQ(lockRecords, 1);
}

TEST_F(WindowTest, FolderAboveTheConverterHoldsTheCurrentDatabase)
{
    auto w = harness.makeWindow();
    EXPECT_EQ(w->appFolder, folder.appFolder());
    EXPECT_EQ(w->CurrentDbFolder, folder.serverFolder());
}

TEST_F(WindowTest, WindowIconComesFromTheProgramsResource)
{
    auto w = harness.makeWindow();
    ASSERT_FALSE(w->windowIcon().isNull());
    const QImage image = w->windowIcon().pixmap(32, 32).toImage();
    // QIcon does not enlarge a picture, so an icon with nothing of at least this size would come
    // out narrower.
    EXPECT_EQ(image.width(), 32);
    const auto records = readErrorLog(folder.logFile());
    EXPECT_TRUE(std::none_of(records.begin(), records.end(),
                             [](const LogRecord& r) { return r.subFunc == QStringLiteral("getMeICON"); }));
}

namespace {

// The start values make the first column found replace both ends: ink at 7, 3 and 9 ends as 3 to
// 9. A last of -1 means that no ink was found.
struct Columns {
    int first = std::numeric_limits<int>::max();
    int last = -1;
};

// The columns of a grabbed button that hold the caption's dark, colourless ink and those that
// hold the picture's coloured ink.
std::pair<Columns, Columns> inkColumns(const QImage& image)
{
    Columns caption;
    Columns picture;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The brightest channel tells dark from light, and its distance to the darkest tells
            // coloured from grey.
            const int high = std::max({c.red(), c.green(), c.blue()});
            const int spread = high - std::min({c.red(), c.green(), c.blue()});
            // A dark (40, 40, 45) has spread 5 and counts as caption; (200, 40, 40) has spread 160
            // and counts as picture; a light (240, 240, 240) counts as neither. Spreads from 30 to
            // 80 are left out, so blended edge pixels of that kind do not widen either range.
            Columns* ink = spread > 80 ? &picture : (high < 110 && spread < 30 ? &caption : nullptr);
            if (ink) {
                ink->first = std::min(ink->first, x);
                ink->last = std::max(ink->last, x);
            }
        }
    return {caption, picture};
}

}  // namespace

// Both captions in the substituted face, with the picture on the side the text reads from.
TEST_F(WindowTest, ButtonCaptionsKeepClearOfTheirFrames)
{
    // Fonts and translation come before the window, so that its captions are set up with both in
    // effect.
    platform::substituteMissingFonts();
    platform::loadPersianQtTranslation();
    auto w = harness.makeWindow();
    w->show();
    for (QPushButton* button : {w->btnOk, w->btnCancel}) {
        SCOPED_TRACE(button->objectName().toStdString());
        const QImage image = button->grab().toImage();
        const auto [caption, picture] = inkColumns(image);
        // These two must hold first: with no ink found, first is the largest int and last is -1,
        // and the distance checks below would all pass on a blank button.
        ASSERT_GE(caption.last, 0);
        ASSERT_GE(picture.last, 0);
        // Clear of the frame (its outer column and the one inside it) by at least 3 pixels.
        EXPECT_GE(caption.first, 5);
        // The caption lies left of the picture with at least two free columns between them: if it
        // ends at 60, the picture may start at 63.
        EXPECT_LT(caption.last + 2, picture.first);
        // In a button 100 wide the picture may reach column 94. Columns 95 to 97 stay free and 98
        // and 99 are the frame, matching columns 0 to 4 on the caption's side.
        EXPECT_LE(picture.last, image.width() - 6);
    }
}

// At rest the bar is a strip of its own inside a frame, never just more of the window.
TEST_F(WindowTest, TheStatusBarIsAFramedStripOfItsOwn)
{
    const struct {
        const char* look;
        const char* skin;  // the one colour of every role, or none for the plain look
    } cases[] = {{"plain", nullptr}, {"one colour", "#eef0f3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        // Style files left by an earlier case would colour this one, so the folder goes first.
        QDir(folder.appFolder() + QStringLiteral("Styles")).removeRecursively();
        if (c.skin) {
            QDir().mkpath(folder.appFolder() + QStringLiteral("Styles"));
            // Both files get the same colour, one for the window and one for the status bar. The
            // bar then cannot stand out through its colour role and has to draw the difference
            // itself.
            for (const auto& [file, section] :
                 {std::pair{"VtxO10.aws", "NormalBlack"}, std::pair{"VtxO10.ars", "Office2010Black"}}) {
                QFile f(folder.appFolder() + QStringLiteral("Styles/") + QLatin1String(file));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                // %2 stands twice and both places are filled, so Window and Button share the
                // colour.
                f.write(QStringLiteral("[%1]\nWindow=%2\nButton=%2\n")
                            .arg(QLatin1String(section), QLatin1String(c.skin))
                            .toLatin1());
            }
        }
        auto w = harness.makeWindow();
        w->show();
        const QImage image = w->grab().toImage();
        const QRect bar = w->StatusBar->geometry();
        // bottom() names the last row inside the bar, hence the 1. The bar has to end with the
        // image, or the points sampled below would not lie where they are meant to.
        ASSERT_EQ(bar.bottom(), image.height() - 1);
        // Twenty pixels in and at half height, away from the side frame.
        const QPoint inside(bar.left() + 20, bar.center().y());
        const QColor strip = image.pixelColor(inside);
        EXPECT_NE(strip, image.pixelColor(bar.left() + 20, bar.top() - 3));  // the window above it
        EXPECT_NE(strip, image.pixelColor(bar.left() + 20, bar.top()));      // its frame, top
        EXPECT_NE(strip, image.pixelColor(bar.left(), bar.center().y()));    // and side
        // The strip is even where no pane draws.
        EXPECT_EQ(strip, image.pixelColor(bar.left() + 40, bar.center().y()));
    }
}
