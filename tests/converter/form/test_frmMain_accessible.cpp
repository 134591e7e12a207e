// The window as a screen reader reads it: its text boxes, and the status bar during and after a
// conversion run.
#include "ConverterFixture.h"

#include "converter/core/frmMainTexts.h"
#include "platform/forms/StatusBar.h"

#include "support/AccessibleReader.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace converter;
using namespace testsupport;

namespace {

class AccessibleRunTest : public ConverterRunTest {};

TEST_F(AccessibleRunTest, TheProgressAndTheOutcomeAreReadAsTheyAreShown)
{
    const QString old = folder.backup(QStringLiteral("old.vdb"));
    makeDatabase(old, {QStringLiteral("CREATE TABLE tblAppInfo (AppVer TEXT)"),
                       QStringLiteral("INSERT INTO tblAppInfo VALUES ('2.9.5')"),
                       QStringLiteral("CREATE TABLE tblServiceS (ID INTEGER PRIMARY KEY, ServiceName TEXT)"),
                       QStringLiteral("INSERT INTO tblServiceS VALUES (1, 'x')")});
    window->show();
    harness.select(*window, old);

    // Read in the run's pauses between tables, as a reader would while the window waits.
    QStringList progress;
    QStringList statusTexts;
    harness.onPause = [&](double) {
        const AccessibleElement bar = accessibleChild(window->StatusBar, QAccessible::ProgressBar);
        if (!bar.invisible)
            progress << bar.name;
        statusTexts << accessibleChild(window->StatusBar, QAccessible::StaticText).name;
    };
    window->btnOk_Click();
    ASSERT_EQ(status(), texts::Success.toString());

    ASSERT_FALSE(progress.isEmpty());
    // Shown as "25 % ", read without the blank that pads it.
    EXPECT_TRUE(progress.contains(QStringLiteral("25 %"))) << progress.join(u'|').toStdString();
    EXPECT_TRUE(statusTexts.contains(texts::PleaseWait.toString()));
    const AccessibleElement outcome = accessibleChild(window->StatusBar, QAccessible::StaticText);
    EXPECT_EQ(outcome.name, texts::Success.toString());
    EXPECT_TRUE(accessibleChild(window->StatusBar, QAccessible::ProgressBar).invisible);
}

// A reader says what a text box is for: the label beside it, for every box of the window.
TEST_F(AccessibleRunTest, EveryTextBoxIsNamedByTheLabelBesideIt)
{
    window->show();
    const QList<QLineEdit*> boxes = window->findChildren<QLineEdit*>();
    ASSERT_EQ(boxes.size(), 2);
    for (QLineEdit* box : boxes) {
        SCOPED_TRACE(qPrintable(box->objectName()));
        const AccessibleElement read = readAccessible(box);
        EXPECT_EQ(read.role, QAccessible::EditableText);
        EXPECT_EQ(read.name.toStdString(), window->lblUserInfo->text().toStdString());
        EXPECT_EQ(read.name.toStdString(), texts::UserInfo.toString().toStdString());
    }
    // The path the dialog gave is the box's value, read beside its name.
    const QString old = folder.backup(QStringLiteral("named.vdb"));
    makeDatabase(old, {QStringLiteral("CREATE TABLE tblAppInfo (AppVer TEXT)")});
    harness.select(*window, old);
    const AccessibleElement path = readAccessible(window->txtBuPath);
    EXPECT_EQ(path.name.toStdString(), texts::UserInfo.toString().toStdString());
    EXPECT_EQ(path.value.toStdString(), old.toStdString());
}

// A reader says what each control the focus reaches is for; the dialog button is not read as
// its face "...", before a selection, after it and while a run has the controls disabled.
TEST_F(AccessibleRunTest, EveryControlTheFocusReachesIsNamedByWhatItIs)
{
    window->show();
    const AccessibleElement browse = readAccessible(window->btnSelectPath);
    EXPECT_EQ(browse.role, QAccessible::Button);
    EXPECT_EQ(browse.name.toStdString(), texts::SelectPathName.toString().toStdString());
    EXPECT_NE(browse.name, window->btnSelectPath->text());
    const QStringList unnamed = unnamedFocusableControls(window.get());
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", ").toStdString();

    const QString old = folder.backup(QStringLiteral("walk.vdb"));
    makeDatabase(old, {QStringLiteral("CREATE TABLE tblServiceS (ID INTEGER PRIMARY KEY, ServiceName TEXT)"),
                       QStringLiteral("INSERT INTO tblServiceS VALUES (1, 'x')")});
    harness.select(*window, old);
    QStringList duringRun;
    harness.onPause = [&](double) {
        if (duringRun.isEmpty())
            duringRun = unnamedFocusableControls(window.get()) << QStringLiteral("(walked)");
    };
    window->btnOk_Click();
    ASSERT_EQ(status(), texts::Success.toString());
    EXPECT_EQ(duringRun, QStringList{QStringLiteral("(walked)")}) << duringRun.join(u", ").toStdString();
    const QStringList afterRun = unnamedFocusableControls(window.get());
    EXPECT_TRUE(afterRun.isEmpty()) << afterRun.join(u", ").toStdString();
}

}  // namespace
