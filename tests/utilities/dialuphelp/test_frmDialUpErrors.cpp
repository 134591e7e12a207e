// The error guide's window: its start, its controls, the lookup on every change, closing.
#include "DialupHelpFixture.h"

#include "utilities/dialuphelp/DialUpErrorTexts.h"
#include "utilities/dialuphelp/frmDialUpErrorsLayout.h"
#include "utilities/dialuphelp/frmDialUpErrorsTexts.h"

#include "common/SkinStyle.h"
#include "support/AccessibleReader.h"
#include "platform/forms/HelpFile.h"
#include "platform/win/SingleInstance.h"
#include "platform/forms/UpDown.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace dialuphelp;
using namespace testsupport;

namespace {

// The text expected in the description box, with its line ends as the box reports them. An unknown
// key gives an empty text, the same as a box in which nothing was found.
QString tableText(const QString& key)
{
    const QString* text = errorTexts().find(key);
    return text ? shown(*text) : QString();
}

// Adds nothing to the fixture; it gives the window tests a suite name of their own, as LaunchTest
// and LookTest do for theirs.
class WindowTest : public DialupHelpTest {};

}  // namespace

TEST_F(WindowTest, OpensWithTheDesignedControlsInTheirPlaces)
{
    auto w = open(launchLine());
    ASSERT_TRUE(w->started());
    EXPECT_EQ(w->windowTitle(), texts::Caption.toString());
    EXPECT_EQ(w->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(w->size(), layout::WindowClient);
    // Equal limits are what keep the user from resizing the window.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    // The mask joins both hints, so this fails if either button is offered.
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(w->font().pixelSize(), layout::SmallFont);

    EXPECT_EQ(w->txtCode->geometry(), layout::txtCode);
    // The longest keys have 7 characters, as duns691 does; 8 leave room for one blank, as in "Duns
    // 691".
    EXPECT_EQ(w->txtCode->maxLength(), 8);
    // The mask drops the vertical part of the alignment, which is not checked here.
    EXPECT_EQ(w->txtCode->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(w->UpDown1->geometry(), layout::UpDown1);
    EXPECT_EQ(w->UpDown1->buddy(), w->txtCode);
    EXPECT_EQ(w->txtDescription->geometry(), layout::txtDescription);
    EXPECT_EQ(w->txtDescription->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(w->lblCode->geometry(), layout::lblCode);
    EXPECT_EQ(w->lblCode->text(), QStringLiteral("کد خطا :"));
    // The casts give the three pointers one type, without which the list in braces has none to
    // deduce.
    for (QWidget* large : {static_cast<QWidget*>(w->txtCode), static_cast<QWidget*>(w->txtDescription),
                           static_cast<QWidget*>(w->lblCode)})
        EXPECT_EQ(large->font().pixelSize(), layout::LargeFont) << large->objectName().toStdString();
    // The caption reads first from the right, then the code box, then the spin control.
    EXPECT_GT(w->lblCode->x(), w->txtCode->x());
    EXPECT_GT(w->txtCode->x(), w->UpDown1->x());

    // The cancel button lies below the client area and never takes the focus.
    EXPECT_GE(w->btnUnload->y(), w->height());
    EXPECT_EQ(w->btnUnload->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(w->windowIcon().isNull());
    // An ordinary start writes nothing to the log, so any record in the other tests comes from
    // what they set up.
    EXPECT_TRUE(records().isEmpty());
}

// In the face the program draws with, the description box shows eight whole lines of a long
// guide, as it does in Tahoma (16 px lines in its 147 px).
TEST_F(WindowTest, TheCodeBoxIsNamedAfterTheCaptionBesideIt)
{
    auto w = open(launchLine());
    ASSERT_TRUE(w->started());
    w->show();
    const AccessibleElement code = readAccessible(w->txtCode);
    EXPECT_EQ(code.role, QAccessible::EditableText);
    EXPECT_EQ(code.name, texts::CodeCaption.toString());
    // The start puts 691 in the box, and a reader gets that text as the value, apart from the
    // name.
    EXPECT_EQ(code.value, QStringLiteral("691"));
}

// The explanation box has no caption: a reader names it by what it holds, its text being its value.
TEST_F(WindowTest, EveryControlTheFocusReachesIsNamedByWhatItIs)
{
    auto w = open(launchLine());
    ASSERT_TRUE(w->started());
    w->show();
    const AccessibleElement description = readAccessible(w->txtDescription);
    EXPECT_EQ(description.role, QAccessible::EditableText);
    EXPECT_EQ(description.name, texts::DescriptionName.toString());
    // Without this, the comparison below would also hold for an empty box that reports an empty
    // value.
    ASSERT_FALSE(w->txtDescription->toPlainText().isEmpty());
    EXPECT_EQ(description.value, w->txtDescription->toPlainText());
    // Walks the whole window, so a control added later without a name fails here too.
    const QStringList unnamed = unnamedFocusableControls(w.get());
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", ").toStdString();
}

TEST_F(WindowTest, TheDescriptionBoxShowsEightWholeLines)
{
    auto w = open(launchLine());
    ASSERT_TRUE(w->started());
    w->show();
    // The count below rests on real line and viewport sizes, so the window has to be on screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Needs a guide with more lines than the box can show; a short text would give fewer than
    // eight whatever the font.
    w->txtCode->setText(QStringLiteral("duns629"));
    QPlainTextEdit& box = *w->txtDescription;
    ASSERT_FALSE(box.toPlainText().isEmpty());

    // Every place the caret can stand, empty lines included: the lines wholly in view.
    QSet<int> tops;
    // A cursor of its own on the document: moving it leaves the caret and the scroll position of
    // the box alone.
    QTextCursor at(box.document());
    // The count includes the mark that ends the last paragraph, so the last position tried is the
    // one after the final letter.
    for (int pos = 0; pos < box.document()->characterCount(); ++pos) {
        at.setPosition(pos);
        const QRect r = box.cursorRect(at);
        // The rectangle is measured from the viewport's top, so a line cut off at either edge is
        // left out. Positions on one line share their top and the set keeps it once, which makes
        // its size the number of lines; wrapped lines count singly.
        if (r.top() >= 0 && r.bottom() < box.viewport()->height())
            tops.insert(r.top());
    }
    const qsizetype whole = tops.size();
    EXPECT_GE(whole, 8) << "line height " << box.cursorRect(QTextCursor(box.document())).height() << ", viewport "
                        << box.viewport()->height();
}

TEST_F(WindowTest, OpensCentredOnCode691AndItsExplanation)
{
    auto w = open(launchLine());
    w->show();
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The distance is the horizontal and the vertical offset added, so 10 across and 20 down still
    // pass. The slack leaves room for a title bar, which geometry() does not include.
    EXPECT_LE((w->geometry().center() - centre).manhattanLength(), 30);
    EXPECT_EQ(w->UpDown1->minimum(), 600);
    EXPECT_EQ(w->UpDown1->maximum(), 800);
    EXPECT_EQ(w->UpDown1->value(), 691);
    EXPECT_EQ(w->txtCode->text(), QStringLiteral("691"));
    EXPECT_EQ(w->txtDescription->toPlainText(), tableText(QStringLiteral("691")));
    EXPECT_TRUE(w->txtDescription->isEnabled());
}

TEST_F(WindowTest, TheSpinArrowsStepTheCodeAndStopAtTheEnds)
{
    auto w = open(launchLine());
    w->show();
    // From 691 one click up gives 692, and the two clicks down after it give 690, so the arrows
    // work on the last value and not on the first.
    QTest::mouseClick(w->UpDown1->upButton(), Qt::LeftButton);
    EXPECT_EQ(w->txtCode->text(), QStringLiteral("692"));
    EXPECT_EQ(w->txtDescription->toPlainText(), tableText(QStringLiteral("692")));
    QTest::mouseClick(w->UpDown1->downButton(), Qt::LeftButton);
    QTest::mouseClick(w->UpDown1->downButton(), Qt::LeftButton);
    EXPECT_EQ(w->txtCode->text(), QStringLiteral("690"));

    // At 800 a further step up stays there and does not wrap round to 600; the same is checked at
    // the lower end.
    w->UpDown1->setValue(800);
    w->UpDown1->stepUp();
    EXPECT_EQ(w->txtCode->text(), QStringLiteral("800"));
    w->UpDown1->setValue(600);
    w->UpDown1->stepDown();
    EXPECT_EQ(w->txtCode->text(), QStringLiteral("600"));
    EXPECT_EQ(w->txtDescription->toPlainText(), tableText(QStringLiteral("600")));

    // From a typed code in the range the arrows go on from it; from anything else, from their last value.
    w->txtCode->setText(QStringLiteral("745"));
    // 745 is in the range, so the step starts from it and gives 746. That code has no text, and
    // the description is emptied.
    w->UpDown1->stepUp();
    EXPECT_EQ(w->txtCode->text(), QStringLiteral("746"));
    EXPECT_TRUE(w->txtDescription->toPlainText().isEmpty());
    // None of these is taken as a start: one has letters, one is below 600, and 0x300 would be
    // 768, inside the range, if it were read as hexadecimal. Each step therefore goes from 746 to
    // 747.
    for (const QString& typed : {QStringLiteral("duns691"), QStringLiteral("12"), QStringLiteral("0x300")}) {
        w->txtCode->setText(typed);
        w->UpDown1->stepUp();
        EXPECT_EQ(w->txtCode->text(), QStringLiteral("747")) << typed.toStdString();
        // Puts the arrows back to 746, so that each round starts from the same value.
        w->UpDown1->setValue(746);
    }
}

TEST_F(WindowTest, TheCodeBoxFindsOnlyExactKeys)
{
    // Besides the plain hits: duns600 is covered by duns6xx but is no key itself, Persian digits
    // are not turned into Latin ones, and a sign, a decimal part or a leading zero spoils the
    // match. The codes on both sides of the gaps at 746 to 750, 759 and 762 are tried as well.
    const struct {
        const char16_t* typed;
        const char16_t* key;  // nullptr: nothing found
    } cases[] = {
        {u"691", u"691"},     {u"DUNS691", u"duns691"}, {u"Duns 691", u"duns691"}, {u"duns691", u"duns691"},
        {u" 6 9 1 ", u"691"}, {u"duns6XX", u"duns6xx"}, {u"duns600", nullptr},     {u"0691", nullptr},
        {u"691.0", nullptr},  {u"+691", nullptr},       {u"۶۹۱", nullptr},         {u"746", nullptr},
        {u"750", nullptr},    {u"759", nullptr},        {u"762", nullptr},         {u"745", u"745"},
        {u"751", u"751"},     {u"758", u"758"},         {u"760", u"760"},          {u"761", u"761"},
        {u"763", u"763"},     {u"599", nullptr},        {u"801", nullptr},         {u"69\t1", nullptr},
        {u"", nullptr},       {u"   ", nullptr},
    };
    // One window serves all cases; a second one beside it would be refused as a second copy.
    auto w = open(launchLine());
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        // Start from another code's text, so that nothing found must empty the box.
        w->txtCode->setText(QStringLiteral("600"));
        w->txtCode->setText(typed);
        // A null key must not be converted, so the case is chosen before the key is read.
        if (c.key) {
            EXPECT_EQ(w->txtDescription->toPlainText(), tableText(QString::fromUtf16(c.key))) << typed.toStdString();
        } else {
            EXPECT_TRUE(w->txtDescription->toPlainText().isEmpty()) << typed.toStdString();
            // focusWidget() names the child that holds the focus within its window, so this can be
            // checked although the window was never shown.
            EXPECT_EQ(w->focusWidget(), w->txtCode) << typed.toStdString();
        }
    }
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(WindowTest, AGuideShowsItsHeadingItsParagraphsAndNoLineAfterThem)
{
    auto w = open(launchLine());
    // The table text has three CR LF, two of them in a row, which makes four lines with the third
    // empty.
    w->txtCode->setText(QStringLiteral("duns6xx"));
    const QStringList lines = w->txtDescription->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Dial-up Networking System ")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" :")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("يك خطاي داخلي")));
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("نصب نماييد .")));
    // A line end left over after the text would add a fifth, empty block.
    EXPECT_EQ(w->txtDescription->document()->blockCount(), 4);
}

TEST_F(WindowTest, EveryKeyTypedLooksUpWhileTheDescriptionIsGreyed)
{
    auto w = open(launchLine());
    w->show();
    // Emptied before the signal is connected, so that the list below holds the writes caused by
    // the typing and none from this step.
    w->txtCode->clear();
    QList<bool> enabledWhileWritten;
    // The state is recorded at the moment the text changes, because the box is enabled again by
    // the time keyClick returns.
    QObject::connect(w->txtDescription, &QPlainTextEdit::textChanged, w.get(),
                     [&] { enabledWhileWritten.append(w->txtDescription->isEnabled()); });
    w->txtCode->setFocus();
    // Neither 6 nor 69 is a key, so the description stays empty until the third digit completes
    // 691.
    QTest::keyClick(w->txtCode, Qt::Key_6);
    EXPECT_TRUE(w->txtDescription->toPlainText().isEmpty());
    QTest::keyClick(w->txtCode, Qt::Key_9);
    EXPECT_TRUE(w->txtDescription->toPlainText().isEmpty());
    QTest::keyClick(w->txtCode, Qt::Key_1);
    EXPECT_EQ(w->txtDescription->toPlainText(), tableText(QStringLiteral("691")));
    // An empty list contains no true either, so the next check would mean nothing without this
    // one.
    EXPECT_FALSE(enabledWhileWritten.isEmpty());
    EXPECT_FALSE(enabledWhileWritten.contains(true));
    EXPECT_TRUE(w->txtDescription->isEnabled());
    // The ninth character is refused.
    QTest::keyClicks(w->txtCode, QStringLiteral("123456"));
    // 691 and the six typed digits make nine characters; the first eight stay and the 6 is lost.
    EXPECT_EQ(w->txtCode->text(), QStringLiteral("69112345"));
}

TEST_F(WindowTest, EscAndTheCloseBoxEndTheProcessAtOnce)
{
    {
        // The braces destroy this window before the next is opened, as a window still alive would
        // make the next one a second copy.
        auto w = open(launchLine());
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w->txtCode, Qt::Key_Escape);
        // The fixture's exitProcess merely counts, so the test runs on past the point where the
        // program would be gone.
        EXPECT_EQ(exits, 1);
        EXPECT_FALSE(w->isVisible());
    }
    {
        auto w = open(launchLine());
        w->show();
        w->close();
        // The counter is not reset between the blocks: one exit by Esc and one by close() make
        // two.
        EXPECT_EQ(exits, 2);
    }
    // Closing goes through exitProcess and not through endProgram, which is the way a refused
    // start takes.
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(WindowTest, F1OpensTheHelpFileOfTheServerFolder)
{
    auto w = open(launchLine());
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w->txtCode, Qt::Key_F1);
    // Must hold before opened[0] is read, and it also shows that one key press opens the help
    // once.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(serverFolder() + QStringLiteral("Help.chm")));
}

class LaunchTest : public DialupHelpTest {};

TEST_F(LaunchTest, AnEmptyLineOrAWrongTokenEndsWithoutAWindowOrARecord)
{
    const QString token = QStringLiteral(ROVU_DIALUPHELP_TOKEN);
    const QString refused[] = {
        QString(),                                // no arguments
        QStringLiteral("   "),                    // blanks only
        token.toLower() + u'*' + serverFolder(),  // other letter case
        u' ' + token + u'*' + serverFolder(),     // a blank before it
        token + QStringLiteral(" *") + serverFolder(),
        token.chopped(1),
        u'\t' + token,
    };
    for (const QString& line : refused) {
        // The count runs on in the fixture, so it is reset for each line to show that every
        // refusal ends exactly once.
        ends = 0;
        auto w = open(line);
        EXPECT_EQ(ends, 1) << line.toStdString();
        EXPECT_FALSE(w->started()) << line.toStdString();
        EXPECT_FALSE(w->isVisible());
        // A refused start leaves the form without its first code, so the lookup for 691 has not
        // run.
        EXPECT_TRUE(w->txtCode->text().isEmpty()) << line.toStdString();
    }
    EXPECT_TRUE(records().isEmpty());
    // A relative path, so this looks in the working directory, where a log would land if it were
    // written without the program folder.
    EXPECT_FALSE(QFile::exists(QStringLiteral("ErrLog.vtxlog")));
}

TEST_F(LaunchTest, MissingFieldsCostOneRecordEachAndTheWindowStillOpens)
{
    {
        // The token alone lacks both the server folder and the style, which costs two records, yet
        // the window starts on 691 as usual.
        auto w = open(QStringLiteral(ROVU_DIALUPHELP_TOKEN));
        EXPECT_EQ(ends, 0);
        EXPECT_EQ(w->txtCode->text(), QStringLiteral("691"));
        EXPECT_EQ(w->txtDescription->toPlainText(), tableText(QStringLiteral("691")));
        EXPECT_FALSE(w->SkinFramework1.loaded());
        // Without a server folder the help file is a bare name, and opening it resolves that name
        // against the current directory.
        EXPECT_EQ(platform::helpFile(), QStringLiteral("Help.chm"));
        EXPECT_TRUE(platform::showHelp());
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0], QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("Help.chm"))));
    }
    // Read before the second window is opened, so that its record is not mixed in.
    const QList<LogRecord> alone = records();
    ASSERT_EQ(alone.size(), 2);
    for (const LogRecord& r : alone) {
        EXPECT_EQ(r.project, QStringLiteral("Drevik Dial-up Errors Guide"));
        EXPECT_EQ(r.className, QStringLiteral("Form | frmDialUpErrors"));
        EXPECT_EQ(r.subFunc, QStringLiteral("Form_Load"));
        EXPECT_EQ(r.errNum, QStringLiteral("9"));
    }
    {
        // Here just the style is missing, which adds one record to the two: 3 in all.
        auto w = open(QStringLiteral(ROVU_DIALUPHELP_TOKEN "*") + serverFolder());
        EXPECT_EQ(w->ServerFolder, serverFolder());
        EXPECT_TRUE(w->StyleName.isEmpty());
    }
    EXPECT_EQ(records().size(), 3);
}

TEST_F(LaunchTest, FieldsPastTheThirdAreIgnored)
{
    // The skin has to exist, as a known style without its file would cost a record and spoil the
    // last check.
    writeSkin(QStringLiteral("Resource/Styles/VtxO07.aws"), QStringLiteral("NormalAqua"), QStringLiteral("#204060"));
    // Split at each star, the third field is "Vtx Aqua O7", and "more" and "fields" are left over.
    // Had they been joined to the style, the name would match no skin.
    auto w = open(launchLine(QStringLiteral("Vtx Aqua O7*more*fields")));
    EXPECT_EQ(w->StyleName, QStringLiteral("Vtx Aqua O7"));
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0x20, 0x40, 0x60));
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(LaunchTest, ASecondCopyBringsTheFirstToTheFrontAndEnds)
{
    auto first = open(launchLine());
    first->show();
    // Another window takes the front first; otherwise the first copy would be active already and
    // its coming forward would prove nothing.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    // Opened while the first is alive, in the same process and with the same lock folder, which is
    // enough for it to count as a second copy.
    auto second = open(launchLine());
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(second->started());
    EXPECT_FALSE(second->isVisible());
    // Activation goes through the window system and takes time, so it is waited for.
    EXPECT_TRUE(QTest::qWaitForWindowActive(first.get()));
    EXPECT_EQ(exits, 0);
    // A copy with a wrong token ends at its token, before it looks for the first.
    auto wrong = open(QStringLiteral("WRONG TOKEN!*") + serverFolder());
    // One end for the second copy and one for the wrong token.
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(LaunchTest, AFirstCopyWhoseWindowCannotComeForwardCostsTheSecondARecord)
{
    auto first = open(launchLine());  // not shown yet
    auto second = open(launchLine());
    // The second copy still gives way when it cannot bring the first forward; the difference from
    // an ordinary second start is the record.
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(second->started());
    const QList<LogRecord> logged = records();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].subFunc, QStringLiteral("Form_Load"));
}

TEST_F(LaunchTest, ALockThatCannotBeMadeIsNoOtherCopyTheWindowOpensWithOneRecord)
{
    // The lock's path is taken by a folder: no copy can make it, root included.
    QString lockPath;
    {
        // The probe lives just long enough to tell where the lock lies. The braces release it, so
        // that it does not stand as a running copy when the window opens.
        const platform::InstanceLock probe(texts::AppTitle.toString());
        lockPath = probe.path();
    }
    // The lock's file stays behind after its release and has to go before a folder can take its
    // name.
    ASSERT_TRUE(QFile::remove(lockPath));
    ASSERT_TRUE(QDir().mkpath(lockPath));
    auto w = open(launchLine());
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(w->started());
    const QList<LogRecord> logged = records();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].subFunc, QStringLiteral("Form_Load"));
    // The record has to name the path, so that whoever reads the log can find what stands in the
    // way.
    EXPECT_TRUE(logged[0].errDescription.contains(lockPath)) << logged[0].errDescription.toStdString();
}

class LookTest : public DialupHelpTest {};

TEST_F(LookTest, EachStyleNameLoadsItsSkinAndColours)
{
    for (const common::SkinStyle& style : common::kSkinStyles) {
        // The group is the colour file's name up to its first dot.
        const QString group = QString::fromLatin1(style.colourFile).section(u'.', 0, 0);
        // The style table writes its paths with backslashes, which are turned into slashes to make
        // real folders here. Every file is written before the first window opens, since styles
        // that share a skin file each append their group to it.
        writeSkin(QString::fromLatin1(style.skinFile).replace(u'\\', u'/'), group, QStringLiteral("#102030"));
    }
    for (const common::SkinStyle& style : common::kSkinStyles) {
        // The window is destroyed at the end of each round, which frees the lock for the next
        // style.
        auto w = open(launchLine(QLatin1String(style.name)));
        EXPECT_TRUE(w->SkinFramework1.loaded()) << style.name;
        EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0x10, 0x20, 0x30)) << style.name;
        EXPECT_EQ(w->txtCode->text(), QStringLiteral("691"));
    }
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(LookTest, AnyOtherNameKeepsTheDefaultLookWithoutARecord)
{
    // The skin is there under the exact name "Vtx Black O10", so a comparison that ignored case or
    // outer blanks would load it and fail the test.
    writeSkin(QStringLiteral("Resource/Styles/VtxO10.aws"), QStringLiteral("NormalBlack"), QStringLiteral("#102030"));
    // Taken from a fresh widget and not written as a number, because the default colour depends on
    // the platform's style.
    const QColor plain = QWidget().palette().color(QPalette::Window);
    for (const QString& name : {QStringLiteral("vtx black o10"), QStringLiteral("Vtx Black O10 "),
                                QStringLiteral(" Vtx Black O10"), QString()}) {
        // For the empty name the line still ends in a star, so the style field is present but
        // empty. That costs no record, unlike a line without the field.
        auto w = open(launchLine(name));
        EXPECT_FALSE(w->SkinFramework1.loaded()) << name.toStdString();
        EXPECT_EQ(w->palette().color(QPalette::Window), plain) << name.toStdString();
        // The framework is still told what to leave alone, and its option flag 1 is set.
        EXPECT_EQ(w->SkinFramework1.excludedModules(),
                  QStringList({"msado15.dll", "msdard.dll", "msjet40.dll", "msjetoledb40.dll", "msjiter40.dll",
                               "msjint40.dll"}));
        EXPECT_EQ(w->SkinFramework1.applyOptions() & 1, 1);
    }
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(LookTest, AMissingSkinFileCostsOneRecordAndTheStartGoesOn)
{
    // The style is a known one but its file was not written. This is logged, while an unknown name
    // passes without a record.
    auto w = open(launchLine(QStringLiteral("Vtx Blue O7")));
    EXPECT_FALSE(w->SkinFramework1.loaded());
    EXPECT_EQ(w->txtCode->text(), QStringLiteral("691"));
    EXPECT_EQ(w->txtDescription->toPlainText(), tableText(QStringLiteral("691")));
    const QList<LogRecord> logged = records();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].subFunc, QStringLiteral("Form_Load"));
    EXPECT_EQ(logged[0].errNum, QStringLiteral("53"));
}
