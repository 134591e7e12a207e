#include "platform/win/ProcessList.h"

#include "platform/PlatformError.h"
#include "platform/win/FakeProcTree.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessList, NamesComeFromTheExeLinkElseTheFirstCmdlineWordNeverComm)
{
    testsupport::FakeProcTree proc;
    proc.addExe(QStringLiteral("100"), QStringLiteral("/opt/rovu/Drevik Dadir Rovu.exe"));
    proc.addExe(QStringLiteral("101"), QStringLiteral("/usr/bin/replaced (deleted)"));
    proc.addCmdline(QStringLiteral("102"), QByteArray("/usr/lib/app/agent\0--flag\0", 26));
    proc.addComm(QStringLiteral("103"), "kworker/0:1");       // kernel thread: no exe, empty cmdline
    proc.addCmdline(QStringLiteral("103"), QByteArray());
    proc.addExe(QStringLiteral("104"), QStringLiteral("/x/a-very-long-executable-name"));
    proc.addComm(QStringLiteral("104"), "a-very-long-exe");   // the kernel's 15-character cut
    proc.addExe(QStringLiteral("105"), QStringLiteral("/bin/real"));
    proc.addCmdline(QStringLiteral("105"), QByteArray("renamed-title\0", 14));
    proc.addExe(QStringLiteral("self"), QStringLiteral("/bin/not-a-process"));

    QStringList names = platform::processExecutableNames(proc.root());
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Drevik Dadir Rovu.exe"), QStringLiteral("a-very-long-executable-name"),
                                  QStringLiteral("agent"), QStringLiteral("real"), QStringLiteral("replaced")}));
}

TEST(ProcessList, TheRealTreeHoldsThisProcess)
{
    const QStringList names = platform::processExecutableNames();
    EXPECT_TRUE(names.contains(QStringLiteral("ProcessListTest")));
}

TEST(ProcessList, AMissingTreeThrows)
{
    EXPECT_THROW(platform::processExecutableNames(QStringLiteral("/nonexistent/proc")), platform::PlatformError);
}

}  // namespace
