#include "common/ModShell.h"

#include "support/StandIn.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::waitForRecord;
using testsupport::writeStandIn;

namespace {

class ShellRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        folder = m_dir.filePath(QStringLiteral("Rovu"));
        ASSERT_TRUE(QDir().mkpath(folder));
        record = m_dir.filePath(QStringLiteral("record.txt"));
    }

    QTemporaryDir m_dir;
    QString folder;
    QString record;
};

// The desktop's opener for the length of one test: a stand-in on PATH.
class DesktopStandIn {
public:
    DesktopStandIn(const QString& folder, const QString& record) : m_saved(qgetenv("PATH"))
    {
        QDir().mkpath(folder);
        EXPECT_TRUE(writeStandIn(folder + QStringLiteral("/xdg-open"), record));
        qputenv("PATH", QFile::encodeName(folder) + ':' + m_saved);
    }
    ~DesktopStandIn() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

}  // namespace

TEST_F(ShellRunTest, AnExecutableStartsInTheFolderWithItsParametersUnshelled)
{
    // Quotes group words into one argument, but nothing is expanded: $HOME;x has to arrive as
    // typed.
    const struct {
        const char* file;
        const char* parameters;
        QStringList arguments;
    } cases[] = {
        {"Drevik Dadir Rovu.exe", "", {}},
        {"Drevik Dadir Rovu.exe", "-a \"two words\" $HOME;x", {"-a", "two words", "$HOME;x"}},
        {"$(touch pwned); `id`.exe", "", {}},
        {"-n", "", {}},  // a name like an option is still the file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Without this, waitForRecord could be satisfied by the record of the case before.
        QFile::remove(record);
        const QString exe = folder + u'/' + QString::fromUtf8(c.file);
        ASSERT_TRUE(writeStandIn(exe, record));
        EXPECT_EQ(common::ShellRun(folder, QString::fromUtf8(c.file), QString::fromUtf8(c.parameters), 1),
                  common::ShellStarted);
        EXPECT_EQ(waitForRecord(record), QStringList{folder} + c.arguments);
        // A shell given the name of the third case would run touch in the working directory and
        // leave this file.
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pwned")));
        QFile::remove(exe);
    }
}

TEST_F(ShellRunTest, AnyOtherFileGoesToTheDesktopByItsFullPath)
{
    DesktopStandIn desktop(m_dir.filePath(QStringLiteral("bin")), record);
    const QString document = folder + QStringLiteral("/Help.chm");
    QFile f(document);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    // The parameters are dropped for a document: the record holds the folder and the document's
    // full path only.
    EXPECT_EQ(common::ShellRun(folder, QStringLiteral("Help.chm"), QStringLiteral("ignored"), 1), common::ShellStarted);
    EXPECT_EQ(waitForRecord(record), (QStringList{folder, document}));

    // A folder is opened the same way.
    QFile::remove(record);
    EXPECT_EQ(common::ShellRun(m_dir.path(), QStringLiteral("Rovu"), QString(), 1), common::ShellStarted);
    EXPECT_EQ(waitForRecord(record), (QStringList{m_dir.path(), folder}));
}

TEST_F(ShellRunTest, WhatCannotBeStartedIsAnsweredAndStartsNothing)
{
    // Set up although no case should reach it, so that a wrong handover to the desktop would leave
    // a record.
    DesktopStandIn desktop(m_dir.filePath(QStringLiteral("bin")), record);
    const QString garbage = folder + QStringLiteral("/garbage.exe");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split because the E after \x7f is a hexadecimal digit and would be read as
    // part of the escape.
    f.write("\x7f"
            "ELF not really");
    f.close();
    // The file has to be executable, so that the start gets as far as the system refusing its
    // contents.
    ASSERT_TRUE(QFile::setPermissions(garbage, QFile::ReadOwner | QFile::ExeOwner));

    // An empty name counts as a file not found. In the third case both folder and file are
    // missing, and the folder decides the answer.
    const struct {
        QString directory;
        const char* file;
        std::int32_t answer;
    } cases[] = {
        {folder, "Drevik Dadir Rovu.exe", common::SE_ERR_FNF},
        {folder, "", common::SE_ERR_FNF},
        {folder + QStringLiteral("/missing"), "Drevik Dadir Rovu.exe", common::SE_ERR_PNF},
        {folder, "garbage.exe", common::SE_ERR_ACCESSDENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(common::ShellRun(c.directory, QString::fromUtf8(c.file), QString(), 1), c.answer);
        EXPECT_FALSE(common::shellAnswerText(c.answer).isEmpty());
    }
    // A handover would write its record a little later, so the check for its absence has to give
    // it time.
    QTest::qWait(200);
    EXPECT_FALSE(QFile::exists(record));  // nothing was handed to the desktop either
}
