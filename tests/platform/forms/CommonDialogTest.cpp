/*
 * Tests the file dialog wrapper from three sides: how a control-style filter string turns into
 * Qt's form, how showOpen() behaves when its answer was given beforehand, and what the built
 * dialog's widgets contain without showing it. setNextAnswer() has to come before the showOpen()
 * it answers; the result lands in fileName and the request can be read from lastRequest(). Answer
 * and request are reached through static calls, so they belong to no single dialog object.
 */
#include "platform/forms/CommonDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>

#include "platform/forms/Fonts.h"

#include <gtest/gtest.h>

namespace {

TEST(CommonDialog, ControlFiltersBecomeQtFilters)
{
    // A control filter alternates description and patterns between bars, with semicolons between
    // patterns; Qt wants the patterns in parentheses, split by spaces, and entries joined by two
    // semicolons. The four parts of the second case thus become two entries, while a description
    // with no pattern after it yields no entry.
    const struct {
        const char* control;
        const char* qt;
    } cases[] = {
        {"Drevik Dadir Rovu DB [BackUp] File (*.vdb;*.vtxdbb)|*.vdb;*.vtxdbb",
         "Drevik Dadir Rovu DB [BackUp] File (*.vdb;*.vtxdbb) (*.vdb *.vtxdbb)"},
        {"Databases|*.vdb|All files|*.*", "Databases (*.vdb);;All files (*.*)"},
        {"", ""},
        {"Dangling description", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::qtFilterFromControlFilter(QString::fromUtf8(c.control)), QString::fromUtf8(c.qt))
            << c.control;
}

TEST(CommonDialog, TheSeamAnswersOnceAndRecordsTheRequest)
{
    QWidget owner;
    platform::CommonDialog dialog;
    dialog.owner = &owner;
    dialog.initDir = QStringLiteral("/rovu/Converter/BackUp/");
    dialog.filter = QStringLiteral("DB|*.vdb");
    dialog.dialogTitle = QStringLiteral("انتخاب");

    platform::CommonDialog::setNextAnswer(QStringLiteral("/rovu/Converter/BackUp/old.vdb"));
    dialog.showOpen();
    EXPECT_EQ(dialog.fileName, QStringLiteral("/rovu/Converter/BackUp/old.vdb"));
    const auto& request = platform::CommonDialog::lastRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->initDir, dialog.initDir);
    EXPECT_EQ(request->filter, dialog.filter);
    EXPECT_EQ(request->title, dialog.dialogTitle);
    EXPECT_EQ(request->owner, &owner);

    // A cancelled dialog leaves an empty name.
    platform::CommonDialog::setNextAnswer(QString());
    dialog.showOpen();
    EXPECT_TRUE(dialog.fileName.isEmpty());
    // The request keeps fileName as it stood when showOpen() was called, so the first answer still
    // shows here although the dialog's own name is now empty.
    EXPECT_EQ(platform::CommonDialog::lastRequest()->fileName, QStringLiteral("/rovu/Converter/BackUp/old.vdb"));
}

TEST(CommonDialog, TheOpenDialogRunsRightToLeftInPersianAndShowsTheFilterTextOnce)
{
    ASSERT_TRUE(platform::loadPersianQtTranslation());
    QWidget owner;
    platform::CommonDialog dialog;
    dialog.owner = &owner;
    dialog.filter = QStringLiteral("Drevik Dadir Rovu DB [BackUp] File (*.vdb;*.vtxdbb)|*.vdb;*.vtxdbb");
    const auto open = dialog.makeOpenDialog();
    EXPECT_EQ(open->layoutDirection(), Qt::RightToLeft);
    // The combo box and the button box are looked up by the object names inside Qt's own widget
    // dialog, so a native dialog would fail here.
    const auto* types = open->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 1);
    // The converted filter carries the patterns twice, once in the description and once for Qt;
    // the user should see just the description's copy.
    EXPECT_EQ(types->itemText(0), QStringLiteral("Drevik Dadir Rovu DB [BackUp] File (*.vdb;*.vtxdbb)"));
    // The dialog's own buttons speak Persian: no Latin letter left in them.
    const auto* buttons = open->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    for (const QAbstractButton* button : buttons->buttons()) {
        const QString text = button->text().remove(u'&');
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << text.toStdString();
    }
}

}  // namespace
