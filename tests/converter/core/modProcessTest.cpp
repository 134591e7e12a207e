#include "converter/core/modProcess.h"

#include "common/ErrorLog.h"
#include "platform/win/FakeProcTree.h"
#include "support/LogReader.h"

#include <QTemporaryDir>

#include "support/LogFolderTest.h"

#include <gtest/gtest.h>

namespace {

using CheckServerIsRunTest = testsupport::LogFolderTest;

// One process per entry: its exe link target, its first argument and its kernel name, each
// only where given.
struct FakeProcess {
    const char* exe = nullptr;
    const char* argv0 = nullptr;
    const char* comm = nullptr;
};

TEST_F(CheckServerIsRunTest, TheWholeNameOfTheExecutableOrOfTheFirstArgumentCountsInAnyCase)
{
    const struct {
        std::vector<FakeProcess> processes;
        bool running;
    } cases[] = {
        {{{"/usr/bin/bash", "bash"}, {"/srv/rovu/Drevik Dadir Rovu.exe"}}, true},
        {{{"/home/other/DREVIK dadir ROVU.EXE"}}, true},
        {{{"/srv/Drevik Dadir Rovu.exe (deleted)"}}, true},
        // No exe link readable (another user's process): the first argument tells.
        {{{nullptr, "/home/u/.wine/drive_c/Rovu/Drevik Dadir Rovu.exe"}}, true},
        // Started through a symbolic link, or under another argv[0]: the exe is the real file.
        {{{"/usr/bin/sleep", "/tmp/link/Drevik Dadir Rovu.exe"}}, true},
        {{{"/usr/bin/sleep", "drevik dadir rovu.exe"}}, true},
        // A Windows loader: the first argument is the program's Windows path.
        {{{"/usr/lib/wine/wine64-preloader", "C:\\Rovu\\Drevik Dadir Rovu.exe"}}, true},
        {{{"/usr/bin/wine-preloader", "Z:\\srv\\Rovu/DREVIK DADIR ROVU.exe"}}, true},
        {{{"/srv/Drevik Dadir Rovu.exe.bak"},
          {"/srv/xDrevik Dadir Rovu.exe"},
          {"/srv/Drevik Dadir Rovu.exe "},
          {"/srv/ Drevik Dadir Rovu.exe"},
          {"/srv/Drevik Dadir Rovu"},
          {"/srv/Rovu.exe"},
          {"/usr/bin/sleep", "C:\\Rovu\\Drevik Dadir Rovu.exe.old"},
          {"/usr/bin/sleep", "Drevik Dadir Rovu.exe --x"},
          {"/usr/bin/less", "/tmp/Drevik Dadir Rovu.exe/notes.txt"}},
         false},
        {{{nullptr, nullptr, "Drevik Dadir Rovu.exe"}}, false},  // comm is never read: it cuts names at 15 characters
        {{}, false},
    };
    for (const auto& c : cases) {
        testsupport::FakeProcTree proc;
        int pid = 200;
        for (const FakeProcess& p : c.processes) {
            const QString id = QString::number(pid++);
            if (p.exe)
                proc.addExe(id, QString::fromUtf8(p.exe));
            if (p.argv0)
                proc.addCmdline(id, QByteArray(p.argv0) + QByteArray("\0--hidden\0", 10));
            if (p.comm)
                proc.addComm(id, p.comm);
        }
        const FakeProcess first = c.processes.empty() ? FakeProcess{} : c.processes.back();
        EXPECT_EQ(converter::CheckServerIsRun(proc.root()), c.running)
            << (first.exe ? first.exe : "") << " | " << (first.argv0 ? first.argv0 : "");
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
