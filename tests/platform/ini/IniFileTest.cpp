/*
 * Runs the profile functions, IniFile and LockedProfile on a real file in a temporary folder. A
 * typical test puts bytes into the file, reads or writes through the fixture's helpers and
 * compares the whole file byte for byte. The free functions answer a refusal with false or with
 * the default, whereas IniFile::WriteString throws PlatformError. Later tests check what a
 * replaced file keeps (permissions, owner, access list) and how a write deals with locks, pipes,
 * folders and refused names.
 */
#include "platform/ini/IniFile.h"

#include "platform/PlatformError.h"
#include "support/NamedPipe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Gives each test a folder of its own, removed along with the fixture. The file does not exist
// until put or a write makes it, and some tests rely on that.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Replaces the whole content. The file is closed on return, so the bytes are there for
    // whatever opens it next.
    void put(const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray contents() const
    {
        QFile f(path);
        // The marker tells a file that cannot be opened from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // No test file holds the value "dflt", so getting it back means that the entry was not found
    // or the file not read.
    QString read(const QString& section, const QString& key, int buffer = platform::kProfileValueBuffer) const
    {
        return platform::GetPrivateProfileString(section, key, QStringLiteral("dflt"), buffer, path);
    }
    bool write(const QString& section, const QString& key, const QString& value) const
    {
        return platform::WritePrivateProfileString(section, key, value, path);
    }

    // Must stay declared before path, whose initializer calls it.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("stpjbs.dll"));
};

// Sets several traps for a lookup of "pjc": the same key in an earlier section, a header with
// blanks in another case, a line without an equals sign, a second section of the same name, and a
// last line without a line end.
const QByteArray kMixed = "; written by hand\r\n"
                          "[other]\r\n"
                          "PC-07=999\r\n"
                          "\r\n"
                          "[ PJC ]\r\n"
                          "  pc-07 = 17  \r\n"
                          "note without equals\r\n"
                          "PC-09=5\r\n"
                          "\r\n"
                          "[pjc]\r\n"
                          "PC-10=1\r\n"
                          "[tail]\r\n"
                          "x=y";

TEST_F(IniFileTest, ReadsIgnoringCaseAndBlanksFirstSectionWinsDefaultsForWhatIsMissing)
{
    put(kMixed);
    // A row expecting "dflt" names something that must not be found. PC-10, for example, is in the
    // file, but under the second [pjc].
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"pjc", "PC-07", "17"},   // section and key in other cases, blanks around both
        {"PJC", " pc-09 ", "5"},  // the caller's blanks are ignored too
        {"other", "pc-07", "999"},
        {"pjc", "PC-10", "dflt"},  // only the first [pjc] counts
        {"pjc", "note without equals", "dflt"},
        {"pjc", "PC-99", "dflt"},
        {"missing", "PC-07", "dflt"},
        {"tail", "x", "y"},  // last line without a line end
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(QString::fromLatin1(c.section), QString::fromLatin1(c.key)), QString::fromLatin1(c.expected))
            << c.section << "/" << c.key;
}

TEST_F(IniFileTest, MissingOrUnreadableFileGivesTheDefault)
{
    EXPECT_EQ(read(QStringLiteral("pjc"), QStringLiteral("PC-07")), QStringLiteral("dflt"));
    // A folder of that name exists but cannot be read as a file, and must give the default just as
    // a missing file does.
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_EQ(read(QStringLiteral("pjc"), QStringLiteral("PC-07")), QStringLiteral("dflt"));
}

TEST_F(IniFileTest, ValueAndDefaultAreCutToTheBuffer)
{
    put("[s]\nlong=" + QByteArray(3000, '7') + "\nshort=123456\n");
    // One place of the buffer goes to the terminator, so a buffer of n gives at most n - 1
    // characters: 4 cuts "123456" to "123", and 3 cuts the default "dflt" to "df". A buffer of 0
    // gives the empty text.
    EXPECT_EQ(read(QStringLiteral("s"), QStringLiteral("long")).size(), 2047);
    EXPECT_EQ(read(QStringLiteral("s"), QStringLiteral("short"), 4), QStringLiteral("123"));
    EXPECT_EQ(read(QStringLiteral("s"), QStringLiteral("none"), 3), QStringLiteral("df"));
    EXPECT_EQ(read(QStringLiteral("s"), QStringLiteral("short"), 0), QString());
}

TEST_F(IniFileTest, FirstWriteCreatesFileAndSection)
{
    ASSERT_TRUE(write(QStringLiteral("pjc"), QStringLiteral("PC-07"), QStringLiteral("4")));
    // With no file to take the line ends from, CR LF is used.
    EXPECT_EQ(contents(), QByteArray("[pjc]\r\nPC-07=4\r\n"));
    ASSERT_TRUE(write(QStringLiteral("pjc"), QStringLiteral("PC-08"), QStringLiteral("2")));
    EXPECT_EQ(contents(), QByteArray("[pjc]\r\nPC-07=4\r\nPC-08=2\r\n"));
}

TEST_F(IniFileTest, WritesChangeOnlyTheirLineAndKeepEveryOtherByte)
{
    put(kMixed);
    // An entry found in another case keeps its spelling and spacing up to the equals sign.
    ASSERT_TRUE(write(QStringLiteral("pjc"), QStringLiteral("PC-07"), QStringLiteral("20")));
    QByteArray expected = kMixed;
    // Everything up to the equals sign stays, and all after it, blanks included, gives way to the
    // new value. The PC-07 under [other] must not change.
    expected.replace("  pc-07 = 17  \r\n", "  pc-07 =20\r\n");
    EXPECT_EQ(contents().toStdString(), expected.toStdString());

    // A new key goes after the section's last line, before its trailing blank line.
    ASSERT_TRUE(write(QStringLiteral("pjc"), QStringLiteral("PC-11"), QStringLiteral("3")));
    // expected is carried on from step to step, so each comparison also shows that the earlier
    // writes are still in place.
    expected.replace("PC-09=5\r\n\r\n[pjc]", "PC-09=5\r\nPC-11=3\r\n\r\n[pjc]");
    EXPECT_EQ(contents().toStdString(), expected.toStdString());

    // A new section is appended, the missing line end of the last line supplied.
    ASSERT_TRUE(write(QStringLiteral("new"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(contents(), expected + "\r\n[new]\r\nk=v\r\n");
}

TEST_F(IniFileTest, NewLinesFollowTheFilesLineEnds)
{
    put("[a]\nx=1\n");
    ASSERT_TRUE(write(QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("2")));
    ASSERT_TRUE(write(QStringLiteral("b"), QStringLiteral("z"), QStringLiteral("3")));
    EXPECT_EQ(contents(), QByteArray("[a]\nx=1\ny=2\n[b]\nz=3\n"));
}

TEST_F(IniFileTest, TextsAreInTheAnsiCodePage)
{
    const QString persian = QStringLiteral("\u0645\u0647\u0645\u0627\u0646");
    ASSERT_TRUE(write(QStringLiteral("pjc"), persian, QStringLiteral("1")));
    // Each of the five letters takes one byte, as in Windows-1256. UTF-8 would need ten.
    EXPECT_EQ(contents(), QByteArray("[pjc]\r\n\xE3\xE5\xE3\xC7\xE4=1\r\n"));
    EXPECT_EQ(read(QStringLiteral("pjc"), persian), QStringLiteral("1"));
}

// A file an editor saved with a UTF-8 byte-order mark: the mark is read past, the first section is
// the one found and written, and the file is written back whole, without the mark.
TEST_F(IniFileTest, AByteOrderMarkBeforeTheFirstSectionIsReadPastAndNotWrittenBack)
{
    const QByteArray mark = "\xEF\xBB\xBF";
    // Each row gives the file before, the entry to write and the file after. The first read always
    // asks for PC-B, whichever key the row writes.
    const struct {
        const char* what;
        QByteArray file;
        const char* key;
        const char* value;
        QByteArray written;
    } cases[] = {
        {"an entry changed", mark + "[pjc]\r\nPC-B=10\r\n", "PC-B", "12", "[pjc]\r\nPC-B=12\r\n"},
        {"an entry added", mark + "[pjc]\r\nPC-B=10\r\n", "PC-C", "2", "[pjc]\r\nPC-B=10\r\nPC-C=2\r\n"},
        {"blanks between the mark and the section", mark + "  [PJC]\nPC-B=10\n", "pc-b", "11", "  [PJC]\nPC-B=11\n"},
        {"a mark and nothing else", mark, "PC-B", "1", "[pjc]\r\nPC-B=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.file);
        // The row with the mark alone is no longer than the mark and holds no entry. The others
        // all hold PC-B=10.
        const bool holdsEntry = c.file.size() > mark.size();
        EXPECT_EQ(read(QStringLiteral("pjc"), QStringLiteral("PC-B")),
                  holdsEntry ? QStringLiteral("10") : QStringLiteral("dflt"));
        {
            // The block ends this profile before the write below opens the same file.
            const platform::LockedProfile profile(path);
            EXPECT_EQ(profile.keys(QStringLiteral("pjc")).size(), holdsEntry ? 1 : 0);
        }
        ASSERT_TRUE(write(QStringLiteral("pjc"), QString::fromLatin1(c.key), QString::fromLatin1(c.value)));
        EXPECT_EQ(contents().toStdString(), c.written.toStdString());
        EXPECT_EQ(read(QStringLiteral("pjc"), QString::fromLatin1(c.key)), QString::fromLatin1(c.value));
    }
}

TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldBreakTheLines)
{
    put("[pjc]\r\nPC-07=1\r\n");
    // Written as they stand, these texts would be read back as something else: "a=b" as the key
    // "a", "[x]" as a section header, and the value with a line break as a value followed by a new
    // section.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"pjc", "a=b", "1"},
        {"pjc", "a\nb", "1"},
        {"pjc", "", "1"},
        {"pjc", " ", "1"},
        {"pjc", "[x]", "1"},
        {"pjc", "k", "1\r\n[evil]"},
        {"a]b", "k", "1"},
        {"", "k", "1"},
        // Read as comments.
        {"pjc", ";PC-Evil", "1"},
        {"pjc", "#PC-Evil", "1"},
        {"pjc", " ;PC-Evil", "1"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(write(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QString::fromLatin1(c.value)))
            << c.section << "/" << c.key;
    // One comparison after all the rows is enough, since any write that got through would have
    // left its mark.
    EXPECT_EQ(contents(), QByteArray("[pjc]\r\nPC-07=1\r\n"));
}

TEST_F(IniFileTest, AFileThatCannotBeWrittenIsLeftAsItIs)
{
    // A folder in the file's place, and a file in a folder that is not there.
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_FALSE(write(QStringLiteral("pjc"), QStringLiteral("PC-07"), QStringLiteral("1")));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_FALSE(platform::WritePrivateProfileString(QStringLiteral("pjc"), QStringLiteral("PC-07"), QStringLiteral("1"),
                                                     dir.filePath(QStringLiteral("none/stpjbs.dll"))));

    // The same refusal through IniFile arrives as an exception, whose text must name the file.
    const platform::IniFile ini(path);
    try {
        ini.WriteString(QStringLiteral("pjc"), QStringLiteral("PC-07"), QStringLiteral("1"));
        FAIL() << "no error";
    } catch (const platform::PlatformError& e) {
        EXPECT_TRUE(e.description().contains(path)) << e.description().toStdString();
    }
}

TEST_F(IniFileTest, AReadOnlyFileIsLeftAsItIsWhoeverWrites)
{
    put("[pjc]\r\nPC-07=1\r\n");
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path, readOnly));
    // The mode does not stop root, nor does it stop a rename over the file, which needs rights to
    // the folder alone. The refusal therefore has to come from looking at the permissions
    // themselves.
    EXPECT_FALSE(write(QStringLiteral("pjc"), QStringLiteral("PC-07"), QStringLiteral("2")));
    EXPECT_EQ(contents(), QByteArray("[pjc]\r\nPC-07=1\r\n"));
    // The mask keeps the owner, group and other bits and drops Qt's "user" bits (0x0700), which
    // describe the current user and so depend on who runs the test.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7077, readOnly);
}

TEST_F(IniFileTest, ReplacementKeepsTheOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    put("[pjc]\r\nPC-07=1\r\n");
    // chown takes a bare number, so no account with this id has to exist.
    constexpr uid_t kOther = 65534;
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOther, kOther), 0);
    // A new file made by root would belong to root, so the ids checked below must have been
    // carried over from the old one.
    ASSERT_TRUE(write(QStringLiteral("pjc"), QStringLiteral("PC-07"), QStringLiteral("2")));
    EXPECT_EQ(contents(), QByteArray("[pjc]\r\nPC-07=2\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kOther);
    EXPECT_EQ(st.st_gid, kOther);
}

TEST_F(IniFileTest, NamesWrittenAlikeInTheCodePageAreOneEntry)
{
    // Farsi yeh and a Persian digit are written as Arabic yeh and 1: the second write finds the first.
    const QString farsi = QStringLiteral("\u0633\u06CC\u0633\u062A\u0645\u06F1");
    const QString arabic = QStringLiteral("\u0633\u064A\u0633\u062A\u0645") + u'1';
    ASSERT_TRUE(write(QStringLiteral("pjc"), farsi, QStringLiteral("1")));
    ASSERT_TRUE(write(QStringLiteral("pjc"), farsi, QStringLiteral("2")));
    ASSERT_TRUE(write(QStringLiteral("pjc"), arabic, QStringLiteral("3")));
    // Three writes under two spellings leave one line with the last value. The literal is split
    // before the "1" because a hex escape takes in every hex digit that follows: "\xE31" would be
    // a single escape.
    EXPECT_EQ(contents(), QByteArray("[pjc]\r\n\xD3\xED\xD3\xCA\xE3"
                                     "1=3\r\n"));
    EXPECT_EQ(read(QStringLiteral("pjc"), farsi), QStringLiteral("3"));
}

TEST_F(IniFileTest, ReplacementKeepsPermissionsAndLeavesNothingBeside)
{
    put("[pjc]\r\nPC-07=1\r\n");
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, perms));
    const platform::IniFile ini(path);
    // The key is given in lower case here, yet the entry is found, and it is read back with the
    // cases swapped.
    ini.WriteString(QStringLiteral("pjc"), QStringLiteral("pc-07"), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("PJC"), QStringLiteral("PC-07"), QStringLiteral("0")), QStringLiteral("2"));
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7077, perms);
    // Hidden files are listed too, so a temporary copy left behind would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("stpjbs.dll")});
}

// An access list as the kernel keeps it: version 2, then (tag, permissions, id) entries in tag order.
QByteArray accessList(std::initializer_list<std::array<std::uint32_t, 3>> entries)
{
    // The version is a 32-bit number with its lowest byte first: 02 00 00 00. Each entry then adds
    // 2 + 2 + 4 = 8 bytes, so a list of five entries is 44 bytes long.
    QByteArray list(4, '\0');
    list[0] = 2;
    for (const auto& [tag, perm, id] : entries) {
        const std::uint16_t tagAndPerm[2] = {static_cast<std::uint16_t>(tag), static_cast<std::uint16_t>(perm)};
        list.append(reinterpret_cast<const char*>(tagAndPerm), sizeof tagAndPerm);
        list.append(reinterpret_cast<const char*>(&id), sizeof id);
    }
    return list;
}

QByteArray accessListOf(const QString& path, const char* name = "system.posix_acl_access")
{
    QByteArray list(1024, '\0');
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, list.data(), list.size());
    return size < 0 ? QByteArray("<none>") : list.left(size);
}

TEST_F(IniFileTest, ReplacementKeepsTheAccessListAndTakesNoneItHadNot)
{
    // Fills the id field of entries that name no particular user or group.
    constexpr std::uint32_t kNoId = 0xFFFFFFFF;
    constexpr std::uint32_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
    // The owner may read and write, and so may one further user, which the mode cannot say.
    const QByteArray list = accessList(
        {{kUserObj, 6, kNoId}, {kUser, 6, 65534}, {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOther, 0, kNoId}});
    put("[pjc]\r\nPC-07=1\r\n");
    const QByteArray encoded = QFile::encodeName(path);
    // Fails on a file system without access lists, where there is nothing to test.
    if (::setxattr(encoded.constData(), "system.posix_acl_access", list.constData(), list.size(), 0) != 0)
        GTEST_SKIP() << "no access lists here (" << errno << ")";
    ASSERT_TRUE(write(QStringLiteral("pjc"), QStringLiteral("PC-07"), QStringLiteral("2")));
    EXPECT_EQ(contents(), QByteArray("[pjc]\r\nPC-07=2\r\n"));
    EXPECT_EQ(accessListOf(path), list);
    struct stat st {};
    ASSERT_EQ(::stat(encoded.constData(), &st), 0);
    // With an access list, the group bits of the mode show the mask (6) and not the owning group's
    // own entry (4), hence 0660 and not 0640.
    EXPECT_EQ(st.st_mode & 0777, 0660u);

    // A file without one stays without, where its folder gives new files one.
    ASSERT_TRUE(QFile::remove(path));
    // The file must be made before the folder gets its default list, or it would inherit one
    // itself.
    put("[pjc]\r\nPC-07=1\r\n");
    ASSERT_EQ(::chmod(encoded.constData(), 0640), 0);
    ASSERT_EQ(::setxattr(QFile::encodeName(dir.path()).constData(), "system.posix_acl_default", list.constData(),
                         list.size(), 0),
              0);
    // A file newly made in this folder now inherits the default list, so a replacement has to shed
    // it to match the file it replaces.
    ASSERT_TRUE(write(QStringLiteral("pjc"), QStringLiteral("PC-07"), QStringLiteral("2")));
    EXPECT_EQ(contents(), QByteArray("[pjc]\r\nPC-07=2\r\n"));
    EXPECT_EQ(accessListOf(path), QByteArray("<none>"));
    ASSERT_EQ(::stat(encoded.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Another writer's lock, as a server that resets totals holds it: a write waits for it, never
// past a bound, and writes into the copy the name names once it has the lock.
TEST_F(IniFileTest, AWriteWaitsForAnotherWritersLockAndWritesTheFileTheNameNames)
{
    put("[pjc]\r\nPC-07=1\r\n");
    const QByteArray name = QFile::encodeName(path);
    // flock ties the lock to this open of the file, so an open made by the write below competes
    // with it even within one process. Reading rights are enough for an exclusive lock.
    const int held = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // While it holds the lock, the other writer puts a new copy in the file's place.
    std::thread other([&] {
        // Gives the write below time to start and to run into the lock.
        QThread::msleep(300);
        const QString copy = path + QStringLiteral(".new");
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[pjc]\r\nPC-07=0\r\nPC-08=4\r\n");
        f.close();
        // The rename has to come before the close, which releases the lock. The lock stays with
        // the old file, so a write that went on with what it had opened at first would miss the
        // new copy.
        ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), name.constData()), 0);
        ::close(held);
    });
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(write(QStringLiteral("pjc"), QStringLiteral("PC-09"), QStringLiteral("2")));
    other.join();
    // The clock starts after the thread does, so a little less than the 300 ms may be measured.
    EXPECT_GE(took.elapsed(), 250);
    // PC-07=0 and PC-08=4 come from the other writer's copy, PC-09=2 from the write. Had the write
    // gone ahead without waiting, the rename would have wiped out its entry.
    EXPECT_EQ(contents(), QByteArray("[pjc]\r\nPC-07=0\r\nPC-08=4\r\nPC-09=2\r\n"));

    // A lock that is never let go: refused within the bound, the file as it was.
    const int stuck = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    // This opens the copy that now bears the name, so the lock is on the file the next write will
    // meet.
    ASSERT_EQ(::flock(stuck, LOCK_EX), 0);
    took.restart();
    try {
        platform::IniFile(path).WriteString(QStringLiteral("pjc"), QStringLiteral("PC-09"), QStringLiteral("3"));
        ADD_FAILURE() << "no error";
    } catch (const platform::PlatformError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("lock"))) << e.description().toStdString();
    }
    EXPECT_LT(took.elapsed(), 10000);
    ::close(stuck);
    EXPECT_EQ(contents(), QByteArray("[pjc]\r\nPC-07=0\r\nPC-08=4\r\nPC-09=2\r\n"));
}

TEST_F(IniFileTest, APipeInTheFilesPlaceIsNeitherReadNorWrittenNorWaitedOn)
{
    // Opening a pipe normally waits until its other end is opened, so a plain open here could hang
    // the test.
    const testsupport::NamedPipe pipe(path);
    ASSERT_TRUE(pipe.made());
    EXPECT_EQ(read(QStringLiteral("pjc"), QStringLiteral("PC-07")), QStringLiteral("dflt"));
    EXPECT_FALSE(write(QStringLiteral("pjc"), QStringLiteral("PC-07"), QStringLiteral("1")));
    EXPECT_FALSE(pipe.released()) << "an open waited on the pipe";
    // The refused write must not have put a regular file in the pipe's place.
    EXPECT_FALSE(QFileInfo(path).isFile());
}

// A write refused before anything is written leaves no file where there was none.
TEST_F(IniFileTest, AWriteThatFailsMakesNoFile)
{
    // A key with an equals sign is refused whether or not there is a file. Both ways of writing
    // are tried, as one returns false and the other throws.
    EXPECT_FALSE(write(QStringLiteral("pjc"), QStringLiteral("=bad"), QStringLiteral("1")));
    EXPECT_THROW(platform::IniFile(path).WriteString(QStringLiteral("pjc"), QStringLiteral("=bad"), QStringLiteral("1")),
                 platform::PlatformError);
    {
        // made() is true for a profile opened where no file was. Nothing is written through it, so
        // no file may be left once the block ends.
        platform::LockedProfile made(path);
        EXPECT_TRUE(made.made());
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
