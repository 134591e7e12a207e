// SysInfo's run against registry files made by each test: its checks, the lookup and the start.
#include "utilities/sysinfo/frmSI.h"

#include "support/StandIn.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using sysinfo::frmSI;
using sysinfo::frmSIServices;

namespace {

// Compared whole together with the title: run() records a message as title, a bar and text, so the
// expected entry is "SysInfo|" followed by this sentence.
const QString kUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

// Each test writes a registry export into its own temporary folder, and the environment variable
// set in SetUp leads the form to it. run() then builds a form whose four services are lambdas that
// record into the fields below, and the tests compare those fields. The records add up from run to
// run, so a test that runs more than once has to clear them in between.
class SysInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path();
        registry = root + QStringLiteral("/hklm.reg");
        m_saved = qgetenv("ROVU_REGISTRY_FILE");
        qputenv("ROVU_REGISTRY_FILE", QFile::encodeName(registry));
    }
    void TearDown() override
    {
        // isNull, not isEmpty: a variable that was set to an empty text is put back as empty, and
        // one that was not set at all is removed again.
        if (m_saved.isNull())
            qunsetenv("ROVU_REGISTRY_FILE");
        else
            qputenv("ROVU_REGISTRY_FILE", m_saved);
    }

    // The export with "{root}" standing for the test's folder.
    void writeRegistry(QByteArray text)
    {
        // The text is taken by value because replace edits it in place; the shared constants keep
        // their "{root}" for the next case.
        text.replace("{root}", QFile::encodeName(root));
        QFile f(registry);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("REGEDIT4\r\n\r\n" + text);
    }

    // Makes an empty file and every parent folder its path lacks. A path that goes on below a name
    // therefore turns that name into a folder.
    void touch(const QString& path)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // A run with the right token; started programs and messages are recorded, not shown.
    void run(QStringList arguments = {}, bool anotherCopy = false, bool startSucceeds = true)
    {
        // An empty list stands for a good launch line, so a test of a missing token has to pass
        // the program's name alone.
        if (arguments.isEmpty())
            arguments = {QStringLiteral("SysInfo"), sysinfo::LaunchToken()};
        frmSIServices s;
        s.arguments = [arguments] { return arguments; };
        s.anotherCopyRunning = [this, anotherCopy] {
            ++copyChecks;
            return anotherCopy;
        };
        s.startProgram = [this, startSucceeds](const QString& program) {
            // Noted before the result is given, so a start that fails is in the list as well.
            started << program;
            return startSucceeds;
        };
        s.showMessage = [this](const QString& text, const QString& title) { messages << title + u'|' + text; };
        frmSI form(s);
        // Copied out because the form is gone when run() returns.
        launched = form.launched();
        EXPECT_FALSE(form.isVisible());
    }

    QTemporaryDir m_dir;
    QByteArray m_saved;
    QString root;
    QString registry;
    QStringList started;
    QStringList messages;
    int copyChecks = 0;
    bool launched = false;
};

const QByteArray kPathKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n";
const QByteArray kFolderKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\r\n";
// Built from kFolderKey, which has to be defined above it: constants of one file are initialised
// in the order they stand in.
const QByteArray kFolderValue = kFolderKey + "\"MSINFO\"=\"{root}/Shared Tools/MSInfo\"\r\n";

}  // namespace

// Value 1 is PATH, the program's own path, and is started without a look at the disk. Value 2 is
// MSINFO, a folder in which a plain file MSINFO32.EXE must exist. Once value 1 is there it decides
// alone, even when it is empty, not a text or fails to start; just one that is too long gives way
// to value 2.
TEST_F(SysInfoTest, TheLookupFindsTheProgramOrSaysItIsUnavailable)
{
    touch(root + QStringLiteral("/Shared Tools/MSInfo/MSINFO32.EXE"));
    touch(root + QStringLiteral("/Folder Only/MSINFO32.EXE/inside"));  // a folder of that name
    const QString viaFolder = root + QStringLiteral("/Shared Tools/MSInfo/MSINFO32.EXE");
    // The limit is 1024 bytes with the closing NUL: 1023 letters and the NUL make 1024 and fit,
    // while the case that adds an "x" has 1025 and does not.
    const QByteArray fits(1023, 'p');
    // The same kind of value as raw bytes, "71,71,...", which allows a text without a closing NUL.
    // All 1024 letters must come back, none lost to the NUL that is not there.
    const QByteArray fullNoNul = QByteArray("hex(1):") + QByteArray(1024, 'q').toHex(',');

    const struct {
        const char* name;
        QByteArray registry;
        bool startSucceeds;
        QStringList started;  // "{root}" stands for the test's folder
        bool message;
    } cases[] = {
        {"value 1, a path with blanks",
         kPathKey + "\"PATH\"=\"{root}/Sys Info/msinfo 32\"\r\n" + kFolderValue,
         true,
         {"{root}/Sys Info/msinfo 32"},
         false},
        {"value names in other case", kPathKey + "\"path\"=\"/usr/bin/sysinfo\"\r\n", true, {"/usr/bin/sysinfo"}, false},
        {"value 2 with the file", kFolderValue, true, {viaFolder}, false},
        {"value 2 without the file", kFolderKey + "\"MSINFO\"=\"{root}/Empty Folder\"\r\n", true, {}, true},
        {"value 2 naming a folder of that name", kFolderKey + "\"MSINFO\"=\"{root}/Folder Only\"\r\n", true, {}, true},
        {"value 2 empty", kFolderKey + "\"MSINFO\"=\"\"\r\n", true, {}, true},
        {"value 1 failing to start, value 2 not tried",
         kPathKey + "\"PATH\"=\"{root}/gone\"\r\n" + kFolderValue,
         false,
         {"{root}/gone"},
         true},
        {"value 1 empty, value 2 not tried", kPathKey + "\"PATH\"=\"\"\r\n" + kFolderValue, true, {}, true},
        {"value 1 of no bytes, value 2 not tried", kPathKey + "\"PATH\"=hex(1):\r\n" + kFolderValue, true, {}, true},
        {"value 1 not a text, value 2 not tried", kPathKey + "\"PATH\"=dword:00000001\r\n" + kFolderValue, true, {}, true},
        {"value 1 over 1024 bytes counts as missing",
         kPathKey + "\"PATH\"=\"" + fits + "x\"\r\n" + kFolderValue,
         true,
         {viaFolder},
         false},
        {"value 1 of 1023 letters and its NUL fits",
         kPathKey + "\"PATH\"=\"" + fits + "\"\r\n",
         true,
         {QString::fromLatin1(fits)},
         false},
        {"value 1 of 1024 bytes without NUL fits whole",
         kPathKey + "\"PATH\"=" + fullNoNul + "\r\n",
         true,
         {QString(1024, u'q')},
         false},
        {"neither value", "", true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        messages.clear();
        writeRegistry(c.registry);
        run({}, false, c.startSucceeds);
        // True even where nothing was found or the start failed: it tells that the launch line was
        // accepted and no other copy ran, not that a program was started.
        EXPECT_TRUE(launched);
        QStringList expected;
        // Copied before the replacement, as the cases are const and replace changes its own
        // string.
        for (const QString& s : c.started)
            expected << QString(s).replace(QStringLiteral("{root}"), root);
        // The whole list is compared, so a second try with value 2 after a failed value 1 would
        // show as an extra entry.
        EXPECT_EQ(started, expected);
        EXPECT_EQ(messages, c.message ? QStringList{QStringLiteral("SysInfo|") + kUnavailable} : QStringList());
    }

    // No registry file at all.
    ASSERT_TRUE(QFile::remove(registry));
    messages.clear();
    run();
    // Ends like an export without the two values: one message.
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(SysInfoTest, TheTokenMayHaveBlanksAroundItAndNothingElse)
{
    writeRegistry(kPathKey + "\"PATH\"=\"/usr/bin/sysinfo\"\r\n");
    const QString token = sysinfo::LaunchToken();
    // The token has blanks inside it. Splitting it there gives the arguments a shell would pass
    // for the unquoted token, and they must be joined by single blanks again to match.
    QStringList words = token.split(u' ');
    words.prepend(QStringLiteral("SysInfo"));
    // Blanks at the two ends are dropped, and so are empty arguments there, which become blanks
    // when joined. Letter case and the blanks inside must match exactly, and a tab is not taken
    // for a blank.
    const struct {
        QStringList arguments;
        bool accepted;
    } cases[] = {
        {{QStringLiteral("SysInfo"), QStringLiteral("  ") + token + QStringLiteral("  ")}, true},
        {words, true},  // the same text given as separate arguments
        {{QStringLiteral("SysInfo"), QString(), token, QString()}, true},
        {{QStringLiteral("SysInfo"), token.toLower()}, false},
        {{QStringLiteral("SysInfo"), QString(token).replace(u' ', QStringLiteral("  "))}, false},
        {{QStringLiteral("SysInfo"), QString(token).remove(u' ')}, false},
        {{QStringLiteral("SysInfo"), u'\t' + token}, false},
        {{QStringLiteral("SysInfo"), token + u'\t'}, false},
        {{QStringLiteral("SysInfo")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u'|').toStdString());
        started.clear();
        messages.clear();
        copyChecks = 0;
        run(c.arguments);
        EXPECT_EQ(launched, c.accepted);
        EXPECT_EQ(started.size(), c.accepted ? 1 : 0);
        // A refused launch line is silent; the message is kept for a lookup or start that fails.
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(copyChecks, 1);  // asked whatever the token
    }
}

TEST_F(SysInfoTest, ASecondCopyEndsSilently)
{
    // Token and registry are both good here, so the other copy is the one thing that can stop the
    // start.
    writeRegistry(kPathKey + "\"PATH\"=\"/usr/bin/sysinfo\"\r\n");
    run({}, true);
    EXPECT_FALSE(launched);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

// The real start: the program at the value's exact path runs; a path that is no program is a failure.
TEST_F(SysInfoTest, TheProgramAtTheValuesPathIsStarted)
{
    // A blank in the folder and in the file name: the path has to be started as one whole, not
    // split into a program and arguments.
    const QString program = root + QStringLiteral("/Sys Info/msinfo 32");
    const QString record = root + QStringLiteral("/record.txt");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Sys Info")));
    ASSERT_TRUE(testsupport::writeStandIn(program, record));
    writeRegistry(kPathKey + "\"PATH\"=\"{root}/Sys Info/msinfo 32\"\r\n");

    QStringList shown;
    // startProgram is not replaced in this test, so the service's own start runs.
    frmSIServices s;
    s.arguments = [] { return QStringList{QStringLiteral("SysInfo"), sysinfo::LaunchToken()}; };
    s.anotherCopyRunning = [] { return false; };
    s.showMessage = [&](const QString& text, const QString&) { shown << text; };
    {
        frmSI form(s);
    }
    // Waited for after the form is gone, so the started program must not depend on the form's
    // life.
    EXPECT_EQ(testsupport::waitForRecord(record).size(), 1);  // its folder, and no arguments
    EXPECT_TRUE(shown.isEmpty());

    writeRegistry(kPathKey + "\"PATH\"=\"{root}/Sys Info\"\r\n");  // a folder
    {
        // A new form reads the registry anew and now meets a folder, which exists but cannot be
        // run.
        frmSI form(s);
    }
    EXPECT_EQ(shown, QStringList{kUnavailable});
}
