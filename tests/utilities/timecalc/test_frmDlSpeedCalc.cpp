// The TimeCalc window driven offscreen: its start, look, input rules and closing.
#include "utilities/timecalc/frmDlSpeedCalc.h"

#include "platform/forms/HelpFile.h"
#include "platform/forms/RunningCopy.h"
#include "platform/forms/StatusBar.h"
#include "platform/win/SingleInstance.h"
#include "support/Eventually.h"
#include "support/LogFolderTest.h"
#include "support/NamedPipe.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <memory>

#include <sys/resource.h>

namespace {

const QString kToken = QStringLiteral(ROVU_TIMECALC_TOKEN);
// The parts carry their own blanks, so an expected sentence is number, part, number, part without
// anything between.
const QString kMinutesPart = QStringLiteral(" دقيقه و ");
const QString kSecondsPart = QStringLiteral(" ثانيه .");

// open() builds a window from one launch text, whose fields are parted by "*": token, server
// folder, style name. start() does so with good fields and shows the window. Log records, help
// requests and exits are collected instead of being shown or carried out. A started window holds
// the lock of the single copy in m_runtime, so it must be destroyed before another can start.
class TimeCalcWindow : public testsupport::LogFolderTest {
protected:
    void SetUp() override
    {
        LogFolderTest::SetUp();
        ASSERT_TRUE(m_runtime.isValid());
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // Answers true, as if the help had been shown, and keeps the path for the test.
        platform::setHelpOpener([this](const QUrl& url) {
            m_helpOpened << url.toLocalFile();
            return true;
        });
        // The lock is made below this folder, so a copy running on the same machine outside the
        // tests does not count.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_server = m_dir.path() + QStringLiteral("/Rovu/");
        QDir().mkpath(m_server + QStringLiteral("Resource/Styles"));
    }
    void TearDown() override
    {
        // The window goes first: its services point back into this fixture, and its lock lies in
        // the folder used until now.
        m_window.reset();
        platform::setHelpOpener({});
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
        LogFolderTest::TearDown();
    }

    std::unique_ptr<timecalc::frmDlSpeedCalc> open(const QString& argumentText)
    {
        timecalc::frmDlSpeedCalcServices s;
        s.arguments = {QStringLiteral("TimeCalc"), argumentText};
        s.appFolder = m_dir.path() + u'/';
        // Counts instead of ending the process, which is the test program itself. The window
        // therefore lives on after an exit.
        s.exitProcess = [this] { ++m_exits; };
        s.runningCopyTimeoutMs = 500;
        // Returned even when the start was refused, so callers ask started().
        return std::make_unique<timecalc::frmDlSpeedCalc>(s);
    }

    // A started window on the demo folder in the default look.
    timecalc::frmDlSpeedCalc& start()
    {
        // The last "*" leaves the style field present but empty, which gives the default look
        // without a record. Leaving the field out would be recorded.
        m_window = open(kToken + u'*' + m_server + u'*');
        EXPECT_TRUE(m_window->started());
        m_window->show();
        return *m_window;
    }

    void writeSkin(const QString& name, const QString& group)
    {
        QFile f(m_server + QStringLiteral("Resource/Styles/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[%1]\nWindow=#102030\n").arg(group).toUtf8());
    }

    QString pane() const { return m_window->StatusBar->findPane(1001)->text(); }

    // Pastes a text the way the context menu does: no keys, the change rule alone.
    static void paste(QLineEdit* box, const QString& text)
    {
        // Selected first, so the clipboard replaces the old text instead of being added at the
        // cursor.
        box->selectAll();
        QApplication::clipboard()->setText(text);
        box->paste();
    }

    QTemporaryDir m_runtime;
    QByteArray m_savedRuntime;
    QString m_server;
    std::unique_ptr<timecalc::frmDlSpeedCalc> m_window;
    int m_exits = 0;
    QStringList m_helpOpened;
};

TEST_F(TimeCalcWindow, OpensWithItsUnitsAndEmptyBoxesAndPane)
{
    timecalc::frmDlSpeedCalc& w = start();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("محاسبه مدت زمان Upload / Download"));
    EXPECT_EQ(w.size(), QSize(305, 88));
    EXPECT_EQ(w.lblFileSize->text(), QStringLiteral(": حجم فايل"));
    EXPECT_EQ(w.lblDlSpeed->text(), QStringLiteral(": سرعت"));
    const QStringList sizes = {"B", "KB", "MB", "GB", "TB"};
    const QStringList speeds = {"BPS", "KBPS", "MBPS", "GBPS", "TBPS"};
    // The loop checks the five names by place, and the counts below it make sure that no sixth
    // follows. The places matter, since other tests choose units by index.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.cbSize->itemText(i), sizes[i]);
        EXPECT_EQ(w.cbSpeed->itemText(i), speeds[i]);
    }
    EXPECT_EQ(w.cbSize->count(), 5);
    EXPECT_EQ(w.cbSpeed->count(), 5);
    EXPECT_EQ(w.cbSize->currentText(), "MB");
    EXPECT_EQ(w.cbSpeed->currentText(), "KBPS");
    EXPECT_TRUE(w.txtSize->text().isEmpty());
    EXPECT_TRUE(w.txtSpeed->text().isEmpty());
    EXPECT_EQ(pane(), QString());
    // Called for its throwing alone: the pane has to exist, whatever it shows.
    EXPECT_NO_THROW(w.StatusBar->findPane(1005));
    EXPECT_FALSE(w.windowIcon().isNull());
    // The hidden default button lies outside the client area.
    EXPECT_FALSE(w.rect().intersects(w.btnUnload->geometry()));
    EXPECT_TRUE(records().isEmpty());
}

// The first field must equal the token exactly. No blanks are trimmed here, neither in front nor
// before the "*", and a refused start leaves the log empty.
TEST_F(TimeCalcWindow, AWrongOrMissingTokenEndsTheStartWithoutARecord)
{
    const QString lines[] = {QString(),
                             QStringLiteral("   "),
                             kToken.toLower(),
                             u' ' + kToken,
                             kToken + QStringLiteral(" *") + m_server,
                             QStringLiteral("VTX*") + m_server};
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        // The window is a temporary destroyed at the end of this statement, so no line can be
        // refused because of the one before.
        EXPECT_FALSE(open(line)->started());
    }
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(TimeCalcWindow, TheTokenAloneOpensTheDefaultLookWithARecordPerMissingField)
{
    m_window = open(kToken);
    ASSERT_TRUE(m_window->started());
    const QList<testsupport::LogRecord> logged = records();
    // Two fields are absent, the server folder and the style name, and each costs one record. The
    // window starts all the same.
    ASSERT_EQ(logged.size(), 2);
    for (const testsupport::LogRecord& r : logged) {
        EXPECT_EQ(r.project, QStringLiteral("Drevik Download Time Calculator"));
        EXPECT_EQ(r.className, QStringLiteral("Form | frmDlSpeedCalc"));
        EXPECT_EQ(r.subFunc, QStringLiteral("Form_Load"));
        EXPECT_EQ(r.errNum, QStringLiteral("9"));
    }
    EXPECT_FALSE(m_window->SkinFramework1.loaded());
    // Without a server folder the bare file name is left, which the help request below resolves
    // against the current directory.
    EXPECT_EQ(m_window->helpFile, QStringLiteral("Help.chm"));
    m_window->show();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    // Sent to a text box, not to the window, so the help key has to work from a child that has the
    // focus.
    QTest::keyClick(m_window->txtSize, Qt::Key_F1);
    EXPECT_EQ(m_helpOpened, QStringList{QDir::current().absoluteFilePath(QStringLiteral("Help.chm"))});
}

TEST_F(TimeCalcWindow, TheStyleNameChoosesTheSkinAndTheResourceImages)
{
    // The style name gives both the file and the group in it: "Vtx Blue O7" reads NormalBlue from
    // VtxO07.aws, "Vtx Black O10" reads NormalBlack from VtxO10.aws. An image file is written for
    // the second alone.
    writeSkin(QStringLiteral("VtxO07.aws"), QStringLiteral("NormalBlue"));
    writeSkin(QStringLiteral("VtxO10.aws"), QStringLiteral("NormalBlack"));
    writeSkin(QStringLiteral("VtxO10.ars"), QStringLiteral("Office2010Black"));

    // With images.
    m_window = open(kToken + u'*' + m_server + QStringLiteral("*Vtx Black O10*ignored"));
    // The fourth field of the launch text has no effect.
    EXPECT_TRUE(m_window->SkinFramework1.loaded());
    EXPECT_TRUE(m_window->CommandBars.imagesLoaded());
    EXPECT_EQ(m_window->CommandBars.visualTheme(), 6);
    EXPECT_EQ(m_window->helpFile, m_server + QStringLiteral("Help.chm"));
    // Gives the lock back; otherwise the next open() would find a running copy and not start.
    m_window.reset();

    // "Vtx Blue O7" asks for the images with an empty path: nothing to load, and no failure.
    m_window = open(kToken + u'*' + m_server + QStringLiteral("*Vtx Blue O7"));
    EXPECT_TRUE(m_window->SkinFramework1.loaded());
    EXPECT_FALSE(m_window->CommandBars.imagesLoaded());
    EXPECT_EQ(m_window->CommandBars.visualTheme(), 6);
    m_window.reset();

    // Other letter case, a trailing blank: the default look.
    for (const char* name : {"vtx black o10", "Vtx Black O10 "}) {
        // The name is compared exactly. One that is not known is no error: the window starts in
        // the default look and nothing is recorded.
        m_window = open(kToken + u'*' + m_server + u'*' + QLatin1String(name));
        EXPECT_TRUE(m_window->started());
        EXPECT_FALSE(m_window->SkinFramework1.loaded());
        EXPECT_FALSE(m_window->CommandBars.imagesLoaded());
        m_window.reset();
    }
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(TimeCalcWindow, AMissingStyleFileIsRecordedAndTheRestStillRuns)
{
    // Silver O10: neither file exists.
    m_window = open(kToken + u'*' + m_server + QStringLiteral("*Vtx Silver O10"));
    ASSERT_TRUE(m_window->started());
    const QList<testsupport::LogRecord> logged = records();
    // One record for the skin and one for the images, in that order. The first failure does not
    // keep the second load from being tried.
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[0].subFunc, QStringLiteral("Form_Load"));
    EXPECT_EQ(logged[1].subFunc, QStringLiteral("SetResourceImages"));
    EXPECT_EQ(m_window->CommandBars.visualTheme(), 6);
    // The unit lists are filled although the look failed to load.
    EXPECT_EQ(m_window->cbSize->currentText(), "MB");
}

// A skin of 300 MB (sparse, its colours at the start) and a named pipe for the images: each is one
// record, neither is read nor waited on, and the window still starts.
TEST_F(TimeCalcWindow, AHugeSkinAndAPipeForImagesAreRecordedUnread)
{
    writeSkin(QStringLiteral("VtxO10.aws"), QStringLiteral("NormalBlack"));
    // Made longer without writing, so the file takes hardly any disk space. Its start is still a
    // valid skin, which leaves the size as the reason for refusing it.
    ASSERT_TRUE(QFile::resize(m_server + QStringLiteral("Resource/Styles/VtxO10.aws"), qint64{300} * 1024 * 1024));
    const testsupport::NamedPipe images(m_server + QStringLiteral("Resource/Styles/VtxO10.ars"));
    ASSERT_TRUE(images.made());
    // ru_maxrss is the highest memory use so far, in kB on Linux, and never falls. The difference
    // is thus what the start added to the peak: reading the skin would add some 300 MB, and 32 MB
    // are allowed.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    m_window = open(kToken + u'*' + m_server + QStringLiteral("*Vtx Black O10"));
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    ASSERT_TRUE(m_window->started());
    EXPECT_FALSE(images.released()) << "the start waited on the pipe";
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "kB more at the peak";
    EXPECT_FALSE(m_window->SkinFramework1.loaded());
    EXPECT_FALSE(m_window->CommandBars.imagesLoaded());
    const QList<testsupport::LogRecord> logged = records();
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[0].subFunc, QStringLiteral("Form_Load"));
    EXPECT_EQ(logged[1].subFunc, QStringLiteral("SetResourceImages"));
    // Refused for its kind, not for its content: the pipe was looked at before any open that could
    // wait.
    EXPECT_TRUE(logged[1].errDescription.contains(QStringLiteral("no regular file")))
        << logged[1].errDescription.toStdString();
}

TEST_F(TimeCalcWindow, TheKeyRuleLetsThroughDigitsOneFullStopAndBackspace)
{
    timecalc::frmDlSpeedCalc& w = start();
    for (QLineEdit* box : {w.txtSize, w.txtSpeed}) {
        SCOPED_TRACE(box->objectName().toStdString());
        // The second full stop is refused and the 3 after it goes through, which gives "1.23".
        QTest::keyClicks(box, QStringLiteral("1.2.3"));
        EXPECT_EQ(box->text(), QStringLiteral("1.23"));
        // A letter, a blank, both signs, the comma and the "e" of an exponent are refused when
        // typed. A paste is judged by the other rule, which takes an exponent.
        QTest::keyClicks(box, QStringLiteral("a -+,e"));
        EXPECT_EQ(box->text(), QStringLiteral("1.23"));
        // A full stop is refused even when the one there is selected.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Period);
        EXPECT_EQ(box->text(), QStringLiteral("1.23"));
        // Drops the selection left from above; otherwise Backspace would clear the box instead of
        // taking the 3.
        box->end(false);
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), QStringLiteral("1.2"));
        // Ctrl+V types a control character, which is refused too.
        QApplication::clipboard()->setText(QStringLiteral("99"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), QStringLiteral("1.2"));
        // Keys without a character are not the rule's business.
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Delete);
        // Home and Delete took the 1 away. What is left, ".2", is a number and stays, while a full
        // stop alone would be cleared.
        EXPECT_EQ(box->text(), QStringLiteral(".2"));
    }
}

// The key events an X11 server delivers, with their text: Delete carries U+007F, Tab the
// character 9. Neither is a typed character for the key rule.
TEST_F(TimeCalcWindow, DeleteEditsAndTabMovesTheFocusWithTheTextsX11Gives)
{
    timecalc::frmDlSpeedCalc& w = start();
    // A widget has the keyboard focus only in the active window, so the focus checks below need
    // this.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (QLineEdit* box : {w.txtSize, w.txtSpeed}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setText(QStringLiteral("123"));
        box->setCursorPosition(0);
        // sendKeyEvent lets the test choose the event's text. With the cursor at 0 the key must
        // remove the 1, and the character it carries must neither be refused nor typed.
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_Delete, QStringLiteral("\x7f"), Qt::NoModifier);
        EXPECT_EQ(box->text(), QStringLiteral("23"));
        // The keypad's Delete, with Num Lock off, gives the same character.
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_Delete, QStringLiteral("\x7f"), Qt::KeypadModifier);
        EXPECT_EQ(box->text(), QStringLiteral("3"));
    }

    w.txtSize->setFocus();
    ASSERT_TRUE(testsupport::eventually([&] { return w.txtSize->hasFocus(); }));
    // The designed tab order: size, its unit list, speed, its unit list.
    const QWidget* order[] = {w.cbSize, w.txtSpeed, w.cbSpeed};
    for (const QWidget* next : order) {
        // Sent to the widget that has the focus at that moment, so each step starts where the one
        // before ended.
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_Tab, QStringLiteral("\t"),
                            Qt::NoModifier);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    QTest::sendKeyEvent(QTest::Click, w.cbSpeed, Qt::Key_Backtab, QStringLiteral("\t"), Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.txtSpeed);
    QTest::sendKeyEvent(QTest::Click, w.txtSpeed, Qt::Key_Backtab, QStringLiteral("\t"), Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.cbSize);
    // Both boxes were passed by Tab and Backtab, and no tab character was typed into them.
    EXPECT_EQ(w.txtSize->text(), QStringLiteral("3"));
    EXPECT_EQ(w.txtSpeed->text(), QStringLiteral("3"));
}

TEST_F(TimeCalcWindow, TypingFollowsThePaneAndIncompleteInputKeepsTheLastSentence)
{
    timecalc::frmDlSpeedCalc& w = start();
    QTest::keyClicks(w.txtSize, QStringLiteral("100"));
    // One box alone computes nothing.
    EXPECT_EQ(pane(), QString());
    QTest::keyClicks(w.txtSpeed, QStringLiteral("100"));
    // Units count by 1024: 100 MB are 102400 KB, at 100 KBPS that is 1024 seconds, or 17 minutes
    // and 4 seconds.
    EXPECT_EQ(pane(), "17" + kMinutesPart + "4" + kSecondsPart);

    // A final full stop waits for the decimals; a lone one is no number and is cleared.
    QTest::keyClicks(w.txtSize, QStringLiteral("."));
    EXPECT_EQ(w.txtSize->text(), QStringLiteral("100."));
    EXPECT_EQ(pane(), "17" + kMinutesPart + "4" + kSecondsPart);
    w.txtSpeed->clear();
    EXPECT_EQ(pane(), "17" + kMinutesPart + "4" + kSecondsPart);
    QTest::keyClicks(w.txtSpeed, QStringLiteral("."));
    EXPECT_EQ(w.txtSpeed->text(), QString());
    QTest::keyClicks(w.txtSpeed, QStringLiteral("0"));
    // A speed of 0 is a number and stays in the box, but no time can be computed from it, so the
    // last sentence stays too.
    EXPECT_EQ(pane(), "17" + kMinutesPart + "4" + kSecondsPart);

    // A new unit computes anew.
    w.txtSpeed->setText(QStringLiteral("100"));
    w.txtSize->setText(QStringLiteral("100"));
    w.cbSize->setCurrentIndex(1);
    // 100 KB at 100 KBPS take 1 second; the minutes are left out when there are none.
    EXPECT_EQ(pane(), "1" + kSecondsPart);
    w.cbSpeed->setCurrentIndex(0);
    // 100 KB are 102400 B, at 100 BPS again 1024 seconds. The change of unit alone computes,
    // without an edit in a box.
    EXPECT_EQ(pane(), "17" + kMinutesPart + "4" + kSecondsPart);
}

TEST_F(TimeCalcWindow, APastedNegativeOrNonNumberClearsOnlyItsOwnBox)
{
    timecalc::frmDlSpeedCalc& w = start();
    w.txtSize->setText(QStringLiteral("700"));
    w.txtSpeed->setText(QStringLiteral("56"));
    const QString sentence = pane();
    ASSERT_FALSE(sentence.isEmpty());

    // Cleared as a whole, since the minus is not merely dropped to leave a 5. The sentence keeps
    // the result of the last valid pair.
    paste(w.txtSpeed, QStringLiteral("-5"));
    EXPECT_EQ(w.txtSpeed->text(), QString());
    EXPECT_EQ(w.txtSize->text(), QStringLiteral("700"));
    EXPECT_EQ(pane(), sentence);

    paste(w.txtSize, QStringLiteral("12abc"));
    // The leading 12 is not taken for the number: the text counts whole or not at all.
    EXPECT_EQ(w.txtSize->text(), QString());
    EXPECT_EQ(pane(), sentence);

    // What the whole-text reading takes stays, with a "." in any locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    paste(w.txtSize, QStringLiteral(" 1.5e3 "));
    // The speed was cleared further up, and without it the new size would compute nothing.
    paste(w.txtSpeed, QStringLiteral("56"));
    // The default locale belongs to the whole process, so it is set back before other tests run.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(w.txtSize->text(), QStringLiteral(" 1.5e3 "));
    EXPECT_NE(pane(), sentence);
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(TimeCalcWindow, EnterOrACloseRequestEndsTheProcessAndStopsTheComputation)
{
    timecalc::frmDlSpeedCalc& w = start();
    w.txtSize->setText(QStringLiteral("100"));
    w.txtSpeed->setText(QStringLiteral("100"));
    const QString sentence = pane();
    w.txtSpeed->setFocus();
    // Return in a text box reaches the window's default button, the hidden one outside the client
    // area.
    QTest::keyClick(w.txtSpeed, Qt::Key_Return);
    EXPECT_EQ(m_exits, 1);
    EXPECT_TRUE(w.stopCalc);
    // Past the immediate exit nothing is computed any more.
    w.txtSpeed->setText(QStringLiteral("1"));
    // At 1 KBPS the 100 MB would take 102400 seconds and a new sentence; the old one shows that
    // stopCalc holds back the computation.
    EXPECT_EQ(pane(), sentence);

    auto other = open(kToken + u'*' + m_server + u'*');
    ASSERT_FALSE(other->started());  // the first is still running
    m_window.reset();
    m_exits = 0;
    timecalc::frmDlSpeedCalc& again = start();
    QTest::keyClick(again.cbSize, Qt::Key_Enter);
    EXPECT_EQ(m_exits, 1);
    // Cleared before the window is destroyed, so the count of 1 at the end also shows that
    // destroying a window asks for no exit.
    m_exits = 0;
    m_window.reset();
    timecalc::frmDlSpeedCalc& third = start();
    // A close request takes the same way out as Enter, and just once.
    third.close();
    EXPECT_EQ(m_exits, 1);
}

TEST_F(TimeCalcWindow, ASecondCopyBringsTheFirstToTheFrontAndEnds)
{
    timecalc::frmDlSpeedCalc& first = start();
    first.showMinimized();
    QTest::qWait(10);

    auto wrongToken = open(QStringLiteral("VTX TIME CLX*") + m_server);
    EXPECT_FALSE(wrongToken->started());
    // The token is checked before the running copy is called, so a wrong launch text does not
    // bring the first window up.
    EXPECT_TRUE(first.isMinimized());

    auto second = open(kToken + u'*' + m_server + u'*');
    EXPECT_FALSE(second->started());
    // The second start has restored the first window by the time open() returns.
    EXPECT_FALSE(first.isMinimized());
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(TimeCalcWindow, ARunningCopyThatCannotBeActivatedCostsOneRecord)
{
    // A copy that holds the lock but has no window up.
    platform::RunningCopy silent(QStringLiteral("Drevik Download \\ Upload Time Calculato"));
    ASSERT_TRUE(silent.isFirst());
    auto second = open(kToken + u'*' + m_server + u'*');
    EXPECT_FALSE(second->started());
    // The lock decides: the second copy gives up even though it could not bring the first to the
    // front, and the log says so once.
    const QList<testsupport::LogRecord> logged = records();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].subFunc, QStringLiteral("Form_Load"));
}

TEST_F(TimeCalcWindow, ALockThatCannotBeMadeIsNoOtherCopyTheWindowOpensWithOneRecord)
{
    // The lock's path is taken by a folder: no copy can make it, root included.
    QString lockPath;
    {
        // Built just to learn the path. The inner braces end its life, and with it its hold on the
        // lock, before the file is replaced by a folder.
        const platform::InstanceLock probe(QStringLiteral("Drevik Download \\ Upload Time Calculato"));
        lockPath = probe.path();
    }
    ASSERT_TRUE(QFile::remove(lockPath));
    ASSERT_TRUE(QDir().mkpath(lockPath));
    auto w = open(kToken + u'*' + m_server + u'*');
    EXPECT_TRUE(w->started());
    const QList<testsupport::LogRecord> logged = records();
    // Without a lock the window counts as the first copy and starts; the one record names the path
    // that could not be used.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].subFunc, QStringLiteral("Form_Load"));
    EXPECT_TRUE(logged[0].errDescription.contains(lockPath)) << logged[0].errDescription.toStdString();
}

}  // namespace
// The longest sentence, fifteen digits of days and every other part, shows whole in the pane:
// in the bar's own 10 pt where it fits, smaller where it does not, never cut off.
TEST_F(TimeCalcWindow, TheResultPaneShowsTheWholeSentence)
{
    timecalc::frmDlSpeedCalc& w = start();
    const auto* label = w.StatusBar->findChild<QLabel*>(QStringLiteral("pane1001"));
    ASSERT_TRUE(label);
    // With bytes and bytes per second, and a speed of 1, the size in the box is the time in
    // seconds.
    w.cbSize->setCurrentText(QStringLiteral("B"));
    w.cbSpeed->setCurrentText(QStringLiteral("BPS"));
    const struct {
        const char* size;
        bool atDesignedSize;
    } cases[] = {{"100", true}, {"86399999999999999999", false}, {"1e300", true}, {"3600", true}};
    // 100 gives 1 minute 40 seconds. The long number is one second short of 10^15 days of 86400
    // seconds, hence the fifteen digits and every part. 1e300 must give a short text at the full
    // size again, so neither the long sentence nor its small font may stay. 3600 is one hour.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Pasted, because the key rule would refuse the "e" of 1e300.
        paste(w.txtSize, QLatin1String(c.size));
        paste(w.txtSpeed, QStringLiteral("1"));
        const QString sentence = pane();
        ASSERT_FALSE(sentence.isEmpty());
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(sentence), label->contentsRect().width());
        EXPECT_GE(label->geometry().left(), 0);
        // right() is the last pixel inside the label, so it is compared with the bar's width less
        // one.
        EXPECT_LE(label->geometry().right(), w.StatusBar->width() - 1);
        EXPECT_EQ(label->font().pointSizeF() == 10, c.atDesignedSize) << label->font().pointSizeF();
        // The font may shrink to fit, but has to stay above 7 pt even for the longest sentence.
        EXPECT_GT(label->font().pointSizeF(), 7);
    }
    // From the last case, 3600: the minutes are left out when they are zero, the seconds are shown
    // even then.
    EXPECT_EQ(pane(), "1" + QStringLiteral(" ساعت و ") + "0" + kSecondsPart);
}
