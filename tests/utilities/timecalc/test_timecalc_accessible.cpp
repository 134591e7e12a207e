// The result pane as a screen reader reads it.
#include "utilities/timecalc/frmDlSpeedCalc.h"
#include "utilities/timecalc/frmDlSpeedCalcTexts.h"

#include "platform/forms/StatusBar.h"
#include "support/AccessibleReader.h"
#include "support/LogFolderTest.h"
#include "support/RuntimeFolderTest.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds the real calculator window against a temporary folder, types into its boxes, and compares
// what the accessibility interface reports with what the widgets show. The expected texts come
// from the window itself or its text table, so rewording a caption or sentence does not break the
// tests. Each test makes its own window from services(), and must see started() succeed before it
// uses the controls.
class TimeCalcAccessible : public testsupport::RuntimeFolderTest {
protected:
    void SetUp() override
    {
        RuntimeFolderTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        common::setLogFolder(m_dir.path() + u'/');
    }
    void TearDown() override
    {
        // The log folder is set through a free function and so outlives any window; it is reset
        // here, before the fixture's temporary folder is deleted.
        common::setLogFolder(QString());
        RuntimeFolderTest::TearDown();
    }
    // The window as the server starts it, its folder the test's own.
    timecalc::frmDlSpeedCalcServices services() const
    {
        timecalc::frmDlSpeedCalcServices s;
        s.arguments = {QStringLiteral("TimeCalc"),
                       QStringLiteral(ROVU_TIMECALC_TOKEN) + u'*' + m_dir.path() + QStringLiteral("/*")};
        s.appFolder = m_dir.path() + u'/';
        // The empty function keeps a window that asks to exit from ending the whole test program.
        s.exitProcess = [] {};
        return s;
    }

    QTemporaryDir m_dir;
};

TEST_F(TimeCalcAccessible, TheResultIsReadAsTheSentenceItShows)
{
    timecalc::frmDlSpeedCalc window(services());
    ASSERT_TRUE(window.started());
    window.show();

    QTest::keyClicks(window.txtSize, QStringLiteral("10"));
    QTest::keyClicks(window.txtSpeed, QStringLiteral("64"));
    // 10 MB at 64 KBPS is 10240 / 64 = 160 seconds, so the pane has a sentence to show. The check
    // for an empty text matters: two empty strings would also compare equal.
    const QString shown = window.StatusBar->findPane(1001)->text();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(testsupport::accessibleChild(window.StatusBar, QAccessible::StaticText).name, shown);

    // A new result is read as the new sentence.
    QTest::keyClick(window.txtSpeed, Qt::Key_Backspace);
    // Backspace leaves a speed of 6, and 10240 / 6 gives 1706 whole seconds, a different sentence
    // from before.
    const QString changed = window.StatusBar->findPane(1001)->text();
    ASSERT_NE(changed, shown);
    EXPECT_EQ(testsupport::accessibleChild(window.StatusBar, QAccessible::StaticText).name, changed);
}

TEST_F(TimeCalcAccessible, EachBoxIsNamedAfterTheCaptionBesideIt)
{
    timecalc::frmDlSpeedCalc window(services());
    ASSERT_TRUE(window.started());
    window.show();
    QTest::keyClicks(window.txtSize, QStringLiteral("10"));

    const testsupport::AccessibleElement size = testsupport::readAccessible(window.txtSize);
    EXPECT_EQ(size.role, QAccessible::EditableText);
    EXPECT_EQ(size.name, window.lblFileSize->text());
    EXPECT_EQ(size.value, QStringLiteral("10"));
    EXPECT_EQ(testsupport::readAccessible(window.txtSpeed).name, window.lblDlSpeed->text());
    // Were both captions alike, the name checks above would pass even with the two labels swapped.
    EXPECT_NE(window.lblFileSize->text(), window.lblDlSpeed->text());
}

// The unit lists are read by what they choose, the chosen unit being their value, whatever is chosen.
TEST_F(TimeCalcAccessible, EveryControlTheFocusReachesIsNamedByWhatItIs)
{
    timecalc::frmDlSpeedCalc window(services());
    ASSERT_TRUE(window.started());
    window.show();

    const struct {
        QComboBox* box;
        QString name;
        const char* atStart;
    } lists[] = {
        {window.cbSize, timecalc::texts::SizeUnitName.toString(), "MB"},
        {window.cbSpeed, timecalc::texts::SpeedUnitName.toString(), "KBPS"},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.atStart);
        testsupport::AccessibleElement read = testsupport::readAccessible(list.box);
        EXPECT_EQ(read.role, QAccessible::ComboBox);
        EXPECT_EQ(read.name, list.name);
        EXPECT_EQ(read.value, QLatin1String(list.atStart));
        // Choosing the fourth unit must change the value only; a name that followed the choice
        // would fail here.
        list.box->setCurrentIndex(3);
        read = testsupport::readAccessible(list.box);
        EXPECT_EQ(read.name, list.name);
        EXPECT_EQ(read.value, list.box->itemText(3));
        // The list it opens is still its child, to be read item by item.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list.box);
        // This stops the test on a mismatch, because the next line uses child 0 without a check.
        ASSERT_EQ(element->childCount(), 1);
        EXPECT_EQ(element->child(0)->object(), list.box->view());
    }
    EXPECT_NE(window.cbSize->accessibleName(), window.cbSpeed->accessibleName());
    // The sweep covers the whole window, so a control added later without a name fails too, and
    // the message lists it.
    const QStringList unnamed = testsupport::unnamedFocusableControls(&window);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", ").toStdString();
}

}  // namespace
