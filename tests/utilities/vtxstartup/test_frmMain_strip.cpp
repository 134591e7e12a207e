// The strip driven offscreen: its start checks, its place, the countdown and the server start.
#include "utilities/vtxstartup/frmMain.h"

#include "support/StandIn.h"
#include "support/LogReader.h"
#include "support/Eventually.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using vtxstartup::frmMain;
using vtxstartup::frmMainServices;

namespace {

// One recorded shell start. labelAtCall keeps the strip's text as it stood during the call,
// because the strip is gone from view by the time a test can look.
struct ShellCall {
    QString directory, file, parameters;
    std::int32_t showCmd = 0;
    QString labelAtCall;
};

// Gives each test its own temporary program folder and a strip whose services are lambdas over
// these fields. The lambdas made by make() hold this fixture's address, so a strip must be
// destroyed before the fixture, as a local unique_ptr in the test body is.
class StripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Ends in a slash because file names are appended to it directly.
        folder = m_dir.path() + u'/';
        // The log's folder exists from the start, so a missing log means that nothing was written,
        // not that there was no place to write it.
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("Resource")));
        log = folder + QStringLiteral("Resource/ErrLog.vtxlog");
    }

    // A strip with every outside service stood in for; the shell start is recorded and succeeds.
    std::unique_ptr<frmMain> make(QStringList arguments = {}, bool anotherCopy = false)
    {
        // An empty list stands for the valid command line. A start without any arguments can
        // therefore not be asked for here; the process tests cover that one.
        if (arguments.isEmpty())
            arguments = {QStringLiteral("VtxStartUp"), vtxstartup::LaunchToken()};
        frmMainServices s;
        s.arguments = [arguments] { return arguments; };
        s.anotherCopyRunning = [anotherCopy] { return anotherCopy; };
        // Only counts, so the test goes on after the strip asks for the end and can still inspect
        // it.
        s.endProgram = [this] { ++endCalls; };
        // Reads the field at the time of the call, so a test sets screen before it calls make().
        s.primaryScreen = [this] { return screen; };
        s.appFolder = folder;
        // The text is read through strip, which is null until the first constructor has returned;
        // hence the check.
        s.shellRun = [this](const QString& d, const QString& f, const QString& p, std::int32_t c) {
            calls.push_back({d, f, p, c, strip ? strip->lbl1->text() : QString()});
            return 42;
        };
        auto w = std::make_unique<frmMain>(s);
        // A plain pointer for the recording lambda; the caller's unique_ptr owns the window.
        strip = w.get();
        return w;
    }

    // The whole countdown with the real shell start; true when the program ended.
    bool countDownWithTheRealShell()
    {
        // shellRun is left at its default here, which is what makes the start real.
        frmMainServices s;
        s.arguments = [] { return QStringList{QStringLiteral("VtxStartUp"), vtxstartup::LaunchToken()}; };
        s.anotherCopyRunning = [] { return false; };
        s.appFolder = folder;
        frmMain w(s);
        // Calls the tick handler directly, so the thirty seconds pass without waiting; the
        // thirtieth call is the one that starts the server.
        for (int tick = 0; tick < 30; ++tick)
            w.Timer1_Timer();
        return w.ended();
    }

    QTemporaryDir m_dir;
    QString folder;
    QString log;
    // What primaryScreen reports to strips built by make().
    QRect screen{0, 0, 1280, 800};
    int endCalls = 0;
    std::vector<ShellCall> calls;
    frmMain* strip = nullptr;
};

}  // namespace

TEST_F(StripTest, ADarkTopmostStripWithoutTaskbarButtonOrFrame)
{
    auto w = make();
    EXPECT_FALSE(w->ended());
    EXPECT_EQ(w->size(), QSize(288, 19));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(64, 64, 64));
    const Qt::WindowFlags flags = w->windowFlags();
    // The type has to be masked out and compared whole. Qt::Tool is made of the bits of Popup and
    // Dialog, so a plain bit test would also accept a dialog.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w->windowIcon().isNull());  // the program's own icon, resource 101

    const QLabel* label = w->lbl1;
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(224, 224, 224));
    EXPECT_EQ(label->font().family(), QStringLiteral("Tahoma"));
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->font().pixelSize(), 11);
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(label->y(), 2);
    // The strip's own middle is (0 + 287) / 2 = 143, so the label sits two pixels to the right of
    // it on purpose of the layout checked here.
    EXPECT_EQ(label->geometry().center().x(), 145);  // centred where it was designed

    EXPECT_EQ(w->Timer1->interval(), 1000);
    // The timer already runs after construction, but no event loop turns in this test, so no tick
    // can arrive.
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_TRUE(calls.empty());
}

// In the face the program draws with, the label is as wide as each of its texts and lies whole
// inside the strip: no letter is cut off at either end.
TEST_F(StripTest, TheLabelHoldsEachTextWholeInsideTheStrip)
{
    auto w = make();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Each pass measures the present text before it ticks: pass 0 sees 30 seconds and pass 29 sees
    // 1. The last tick then leaves the start text that is compared after the loop.
    for (int tick = 0; tick < 30; ++tick) {
        const QLabel* label = w->lbl1;
        const QString text = label->text();
        SCOPED_TRACE(text.toStdString());
        const int advance = QFontMetrics(label->font()).horizontalAdvance(text);
        EXPECT_GE(label->contentsRect().width(), advance);
        EXPECT_GE(label->geometry().left(), 0);
        // QRect::right() is left + width - 1, the last pixel inside, so the limit is width() - 1;
        // bottom() works the same way.
        EXPECT_LE(label->geometry().right(), w->width() - 1);
        EXPECT_LE(label->geometry().bottom(), w->height() - 1);
        w->Timer1_Timer();
    }
    EXPECT_EQ(w->lbl1->text(), QStringLiteral("Drevik Dadir Rovu Start Now..."));
}

TEST_F(StripTest, SitsAtTheTopCentreOfThePrimaryScreen)
{
    // The expected x is the screen's left edge plus half of what the 288 pixel strip leaves free:
    // (1280 - 288) / 2 = 496, (1920 - 288) / 2 = 816 and (1366 - 288) / 2 = 539.
    const struct {
        QRect screen;
        QPoint place;
    } cases[] = {
        {{0, 0, 1280, 800}, {496, 0}},
        {{0, 0, 1920, 1080}, {816, 0}},
        {{1920, 0, 1366, 768}, {1920 + 539, 0}},  // a primary screen right of another
    };
    for (const auto& c : cases) {
        screen = c.screen;
        auto w = make();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        EXPECT_EQ(w->pos(), c.place);

        // Every resize puts it back.
        w->move(10, 300);
        // Called by hand because moving a window does not resize it.
        w->Form_Resize();
        EXPECT_EQ(w->pos(), c.place);
    }
}

TEST_F(StripTest, CountsDownFromThirtyToOneThenStartsTheServerWithoutShowingZero)
{
    auto w = make();
    QStringList shown{w->lbl1->text()};
    // Twenty-nine ticks and the text present before the first make thirty texts.
    for (int tick = 1; tick < 30; ++tick) {
        w->Timer1_Timer();
        shown << w->lbl1->text();
    }
    ASSERT_EQ(shown.size(), 30);
    // Entry 0 must read 30 and entry 29 must read 1.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(shown.at(i), QStringLiteral("Drevik Dadir Rovu Will Be Run After %1 Seconds").arg(30 - i));
    EXPECT_EQ(shown.last(), QStringLiteral("Drevik Dadir Rovu Will Be Run After 1 Seconds"));
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(w->ended());

    w->Timer1_Timer();  // the 30th tick
    // Fatal on failure, since the lines below index the first call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].directory, folder);
    EXPECT_EQ(calls[0].file, QStringLiteral("Drevik Dadir Rovu.exe"));
    EXPECT_EQ(calls[0].parameters, QString());
    EXPECT_EQ(calls[0].showCmd, 1);
    // Taken during the start itself, so it proves that the text changed before the server was
    // started.
    EXPECT_EQ(calls[0].labelAtCall, QStringLiteral("Drevik Dadir Rovu Start Now..."));
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_TRUE(w->ended());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(endCalls, 0);  // unloaded, not cut short
    EXPECT_FALSE(QFile::exists(log));
}

TEST_F(StripTest, TheTimerDrivesTheCountdownToTheEnd)
{
    auto w = make();
    // One millisecond per tick brings the thirty ticks well within the five seconds allowed below.
    w->Timer1->setInterval(1);
    bool unloaded = false;
    QObject::connect(w.get(), &frmMain::unloaded, [&] { unloaded = true; });
    ASSERT_TRUE(testsupport::eventually([&] { return unloaded; }, 5000));
    // A timer left running at this pace would soon tick again, so a single call also shows that it
    // was stopped.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(w->countDown, 0);
}

TEST_F(StripTest, ClosedFromOutsideItEndsWithoutStartingTheServer)
{
    auto w = make();
    w->show();
    // One tick first, so the close comes in the middle of the countdown.
    w->Timer1_Timer();
    bool unloaded = false;
    QObject::connect(w.get(), &frmMain::unloaded, [&] { unloaded = true; });
    w->close();
    // Checked straight after close(), with no wait, so the signal has to be sent before close()
    // returns.
    EXPECT_TRUE(unloaded);
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_TRUE(calls.empty());
}

TEST_F(StripTest, AWrongCommandLineOrASecondCopyEndsAtOnceWithoutTrace)
{
    const QString token = vtxstartup::LaunchToken();
    // Each row breaks one condition: the token missing, its case changed, a space added at either
    // end, an argument too many, or another copy running. The two case rows need a token with both
    // small and capital letters, or one of them would equal it.
    const struct {
        QStringList arguments;
        bool anotherCopy;
    } cases[] = {
        {{QStringLiteral("VtxStartUp"), QString()}, false},
        {{QStringLiteral("VtxStartUp"), token.toLower()}, false},
        {{QStringLiteral("VtxStartUp"), token.toUpper()}, false},
        {{QStringLiteral("VtxStartUp"), token + u' '}, false},
        {{QStringLiteral("VtxStartUp"), u' ' + token}, false},
        {{QStringLiteral("VtxStartUp"), token, QStringLiteral("x")}, false},
        {{QStringLiteral("VtxStartUp"), token}, true},  // the right token does not help a second copy
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u'|').toStdString());
        // The counter belongs to the fixture and would add up over the rows.
        endCalls = 0;
        // The checks run during construction; no tick or show is needed to end the strip.
        auto w = make(c.arguments, c.anotherCopy);
        EXPECT_EQ(endCalls, 1);
        EXPECT_TRUE(w->ended());
        EXPECT_FALSE(w->Timer1->isActive());
        // An accepted start already shows 30 seconds at this point, so the dashes prove that the
        // strip ended before the first countdown text was set.
        EXPECT_EQ(w->lbl1->text(), QStringLiteral("------------"));
        EXPECT_FALSE(QFile::exists(log));
    }
}

TEST_F(StripTest, AServerThatCannotBeStartedLeavesOneRecordAndTheProgramEnds)
{
    EXPECT_TRUE(countDownWithTheRealShell());  // no server file in the folder
    const auto records = testsupport::readErrorLog(log);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].project, QStringLiteral("VTX Server_StartUp"));
    EXPECT_EQ(records[0].className, QStringLiteral("Form | frmMain"));
    // The failure is logged under the tick handler, because the start is made from the thirtieth
    // tick.
    EXPECT_EQ(records[0].subFunc, QStringLiteral("Timer1_Timer"));
    EXPECT_EQ(records[0].errNum, QStringLiteral("2"));
    EXPECT_EQ(records[0].errSource, QStringLiteral("ModShell"));
    EXPECT_EQ(records[0].errDescription, QStringLiteral("The system cannot find the file specified."));
}

// The real shell start: the stand-in server records where it ran and what it was given.
TEST_F(StripTest, TheServerStartsFromTheProgramsFolderAsItsWorkingDirectory)
{
    const QString record = m_dir.filePath(QStringLiteral("server-record.txt"));
    ASSERT_TRUE(testsupport::writeStandIn(folder + QStringLiteral("Drevik Dadir Rovu.exe"), record));
    EXPECT_TRUE(countDownWithTheRealShell());
    // A single entry, the folder without its closing slash: the server got a working directory and
    // no arguments.
    EXPECT_EQ(testsupport::waitForRecord(record), QStringList{m_dir.path()});
    EXPECT_FALSE(QFile::exists(log));
}

TEST_F(StripTest, AMissingServerWithoutAResourceFolderLeavesNothingBehind)
{
    // Undoes what SetUp made, so the failed start has no folder for its log.
    ASSERT_TRUE(QDir(folder + QStringLiteral("Resource")).removeRecursively());
    EXPECT_TRUE(countDownWithTheRealShell());
    // An empty listing shows that neither the log folder was made again nor a log written beside
    // the program.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}
