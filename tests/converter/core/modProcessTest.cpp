#include "converter/core/modProcess.h"

#include "common/ErrorLog.h"
#include "platform/win/FakeProcTree.h"
#include "support/LogReader.h"

#include <QTemporaryDir>

#include "support/LogFolderTest.h"

#include <gtest/gtest.h>

namespace {

using CheckServerIsRunTest = testsupport::LogFolderTest;

// One process per entry: "exe:<link target>", "cmd:<first word>" or "comm:<kernel name>".
TEST_F(CheckServerIsRunTest, OnlyTheWholeFileNameInAnyLetterCaseCounts)
{
    const struct {
        std::vector<const char*> processes;
        bool running;
    } cases[] = {
        {{"exe:/usr/bin/bash", "exe:/srv/rovu/Drevik Dadir Rovu.exe"}, true},
        {{"exe:/home/other/DREVIK dadir ROVU.EXE"}, true},
        {{"exe:/srv/Drevik Dadir Rovu.exe (deleted)"}, true},
        {{"cmd:/home/u/.wine/drive_c/Rovu/Drevik Dadir Rovu.exe"}, true},
        {{"exe:/srv/Drevik Dadir Rovu.exe.bak", "exe:/srv/xDrevik Dadir Rovu.exe", "exe:/srv/Drevik Dadir Rovu.exe ",
          "exe:/srv/ Drevik Dadir Rovu.exe", "exe:/srv/Drevik Dadir Rovu", "exe:/srv/Rovu.exe"},
         false},
        {{"comm:Drevik Dadir Rovu.exe"}, false},  // comm is never read: it cuts names at 15 characters
        {{}, false},
    };
    for (const auto& c : cases) {
        testsupport::FakeProcTree proc;
        int pid = 200;
        for (const char* p : c.processes) {
            const QString entry = QString::fromUtf8(p);
            const QString kind = entry.section(u':', 0, 0);
            const QString value = entry.section(u':', 1);
            const QString id = QString::number(pid++);
            if (kind == QStringLiteral("exe"))
                proc.addExe(id, value);
            else if (kind == QStringLiteral("cmd"))
                proc.addCmdline(id, value.toUtf8() + QByteArray("\0--hidden\0", 10));
            else
                proc.addComm(id, value.toUtf8());
        }
        EXPECT_EQ(converter::CheckServerIsRun(proc.root()), c.running) << (c.processes.empty() ? "" : c.processes[0]);
    }
    EXPECT_TRUE(testsupport::readErrorLog(common::logFilePath()).isEmpty());
}

TEST_F(CheckServerIsRunTest, NoProcessListMeansNotRunningWithOneRecord)
{
    EXPECT_FALSE(converter::CheckServerIsRun(m_dir.filePath(QStringLiteral("no-proc"))));
    const auto records = testsupport::readErrorLog(common::logFilePath());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].subFunc, QStringLiteral("CheckServerIsRun"));
    EXPECT_EQ(records[0].className, QStringLiteral("Module | modProcess"));
}

}  // namespace
