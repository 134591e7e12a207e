/*
 * Checks the process names that platform::processExecutableNames and platform::processNames take
 * from a /proc-like tree. FakeProcTree builds small trees in which an exe link, a cmdline or a
 * comm file may be absent, and the root is passed to the function under test. The results are
 * sorted before comparing, so the order in which a folder is listed does not matter. The last two
 * tests use the real /proc and a root that does not exist.
 */
#include "platform/win/ProcessList.h"

#include "platform/PlatformError.h"
#include "platform/win/FakeProcTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Seven entries give five names: 103 has nothing to take a name from, and "self" is no process
// number.
TEST(ProcessList, NamesComeFromTheExeLinkElseTheFirstCmdlineWordNeverComm)
{
    testsupport::FakeProcTree proc;
    proc.addExe(QStringLiteral("100"), QStringLiteral("/opt/rovu/Drevik Dadir Rovu.exe"));
    // The kernel adds " (deleted)" to the link's target once the executable is unlinked; the
    // expected name is without it.
    proc.addExe(QStringLiteral("101"), QStringLiteral("/usr/bin/replaced (deleted)"));
    // The length is given because the text holds NULs, at which a plain C string would end: 18 + 1
    // + 6 + 1 = 26.
    proc.addCmdline(QStringLiteral("102"), QByteArray("/usr/lib/app/agent\0--flag\0", 26));
    proc.addComm(QStringLiteral("103"), "kworker/0:1");  // kernel thread: no exe, empty cmdline
    proc.addCmdline(QStringLiteral("103"), QByteArray());
    proc.addExe(QStringLiteral("104"), QStringLiteral("/x/a-very-long-executable-name"));
    proc.addComm(QStringLiteral("104"), "a-very-long-exe");  // the kernel's 15-character cut
    // With both sources present the link wins, so a process that rewrites its title is still
    // listed as "real".
    proc.addExe(QStringLiteral("105"), QStringLiteral("/bin/real"));
    proc.addCmdline(QStringLiteral("105"), QByteArray("renamed-title\0", 14));
    proc.addExe(QStringLiteral("self"), QStringLiteral("/bin/not-a-process"));

    QStringList names = platform::processExecutableNames(proc.root());
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Drevik Dadir Rovu.exe"), QStringLiteral("a-very-long-executable-name"),
                                  QStringLiteral("agent"), QStringLiteral("real"), QStringLiteral("replaced")}));
}

TEST(ProcessList, EachProcessGivesItsExeNameAndItsFirstArgumentsLastComponent)
{
    testsupport::FakeProcTree proc;
    proc.addExe(QStringLiteral("100"), QStringLiteral("/usr/bin/sleep"));
    // The literal is split because "\060" would be read as one octal escape, the character "0". In
    // two parts it is 21 + 3 = 24 bytes.
    proc.addCmdline(QStringLiteral("100"), QByteArray("/tmp/link/Server.exe\0"
                                                      "60\0",
                                                      24));
    proc.addExe(QStringLiteral("101"), QStringLiteral("/usr/bin/wine64-preloader"));
    // Under Wine the exe link names the loader, and the program's own name is only in the first
    // argument. Its backslashes must separate components just as slashes do.
    proc.addCmdline(QStringLiteral("101"), QByteArray("C:\\Rovu\\Server.exe\0", 19));
    // Blanks do not end an argument, only a NUL or the end of the file does, so all 23 characters
    // are the name.
    proc.addCmdline(QStringLiteral("102"), QByteArray("plain-title with blanks", 23));  // no exe, no NUL
    proc.addComm(QStringLiteral("103"), "kworker/0:1");

    const std::vector<platform::ProcessNames> found = platform::processNames(proc.root());
    // Unlike processExecutableNames, processNames keeps the process without any name, as a pair of
    // empty strings.
    const std::pair<const char*, const char*> expected[] = {
        {"", ""}, {"wine64-preloader", "Server.exe"}, {"sleep", "Server.exe"}, {"", "plain-title with blanks"}};
    std::vector<std::pair<QString, QString>> got;
    got.reserve(found.size());
    for (const auto& p : found)
        got.emplace_back(p.exeName, p.argv0Name);
    std::sort(got.begin(), got.end());
    std::vector<std::pair<QString, QString>> want;
    for (const auto& [exe, argv0] : expected)
        want.emplace_back(QString::fromUtf8(exe), QString::fromUtf8(argv0));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST(ProcessList, TheRealTreeHoldsThisProcess)
{
    const QStringList names = platform::processExecutableNames();
    // This holds only while the test's executable is called ProcessListTest.
    EXPECT_TRUE(names.contains(QStringLiteral("ProcessListTest")));
}

TEST(ProcessList, AMissingTreeThrows)
{
    // An unreadable tree must not look like a system on which no process runs.
    EXPECT_THROW(platform::processExecutableNames(QStringLiteral("/nonexistent/proc")), platform::PlatformError);
    EXPECT_THROW(platform::processNames(QStringLiteral("/nonexistent/proc")), platform::PlatformError);
}

}  // namespace
