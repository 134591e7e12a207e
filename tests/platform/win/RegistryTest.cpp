/*
 * Checks the registry calls against small .reg exports that the tests write themselves. SetUp
 * points ROVU_REGISTRY_FILE at a file in a temporary folder, write() fills it, and read() goes
 * through one open, query and close and returns what each step gave. The file is read when a key
 * is opened, so a test has to write before it opens. Later tests cover a full buffer, the life of
 * handles, and who may change the file.
 */
#include "platform/win/Registry.h"

#include "support/NamedPipe.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform;

namespace {

// Each test writes its own export and points the registry at it.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file itself is not made here: until a test calls write(), the variable names a path
        // with nothing at it.
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("hklm.reg"));
        m_saved = qgetenv("ROVU_REGISTRY_FILE");
        qputenv("ROVU_REGISTRY_FILE", QFile::encodeName(m_path));
    }
    void TearDown() override
    {
        // qgetenv gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing, so both states are restored as they were.
        if (m_saved.isNull())
            qunsetenv("ROVU_REGISTRY_FILE");
        else
            qputenv("ROVU_REGISTRY_FILE", m_saved);
    }

    void write(const QByteArray& text)
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Opens the key, reads one value into a buffer of `room` bytes and closes the key again.
    struct Read {
        // -1 stays in place where a step was not reached: after a failed open, query is still -1
        // and so equals none of the expected codes.
        std::int32_t open = -1, query = -1;
        std::uint32_t type = 0xffff, size = 0;
        QByteArray bytes;
    };
    static Read read(const QByteArray& subKey, const QByteArray& name, std::uint32_t room = 1024)
    {
        Read r;
        HKEY key = 0;
        r.open = RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, key);
        if (r.open != ERROR_SUCCESS)
            return r;
        // The filler makes untouched bytes recognizable. After a failed query the whole buffer is
        // returned, so a test can see whether something was copied.
        QByteArray buffer(room, '\x7f');
        r.size = room;
        // The size goes in as the room in the buffer and comes out as the size of the value.
        r.query = RegQueryValueExA(key, name, r.type, buffer.data(), r.size);
        if (r.query == ERROR_SUCCESS)
            r.bytes = buffer.left(r.size);
        else
            r.bytes = buffer;
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        return r;
    }

    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_saved;
};

// One value for each form the parser has to handle: escaped quotes and backslashes, the default
// value "@", dword, hex with a continued line, typed hex, UTF-8 text, a deletion mark and a
// malformed number. The second section has the same subkey under another root.
const QByteArray kExport = "REGEDIT4\r\n"
                           "\r\n"
                           "; written by the administrator\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n"
                           "\"PATH\"=\"/opt/sys info/bin/msinfo\"\r\n"
                           "\"Quoted\"=\"say \\\"hi\\\" C:\\\\Temp\\\\\"\r\n"
                           "\"Empty\"=\"\"\r\n"
                           "@=\"default text\"\r\n"
                           "\"Count\"=dword:0000001f\r\n"
                           "\"Blob\"=hex:01,ff,\\\r\n"
                           "  10\r\n"
                           "\"Expand\"=hex(2):25,50,25,00\r\n"
                           "\"NoNul\"=hex(1):61,62\r\n"
                           "\"Persian\"=\"\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 \xe2\x82\xac\xe2\x9c\x93\"\r\n"
                           "\"Removed\"=-\r\n"
                           "\"Broken\"=dword:xyz\r\n"
                           "\r\n"
                           "[HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n"
                           "\"Other\"=\"not ours\"\r\n";

const QByteArray kKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";

}  // namespace

TEST_F(RegistryTest, ValuesComeBackWithTheirTypeAndAnsiBytes)
{
    write(kExport);
    struct Case {
        const char* name;
        std::uint32_t type;
        QByteArray bytes;
    };
    // Text from a quoted string comes back with a closing NUL that counts in its size: the 24
    // characters of PATH give 25. Text given as hex keeps just the bytes listed, so NoNul stays at
    // 2. A dword is stored low byte first, so 0000001f becomes 1f 00 00 00.
    const Case cases[] = {
        {"PATH", REG_SZ, QByteArray("/opt/sys info/bin/msinfo\0", 25)},
        {"path", REG_SZ, QByteArray("/opt/sys info/bin/msinfo\0", 25)},  // names in any letter case
        {"Quoted", REG_SZ, QByteArray("say \"hi\" C:\\Temp\\\0", 18)},
        {"Empty", REG_SZ, QByteArray("\0", 1)},
        {"", REG_SZ, QByteArray("default text\0", 13)},
        {"Count", REG_DWORD, QByteArray("\x1f\0\0\0", 4)},
        {"Blob", REG_BINARY, QByteArray("\x01\xff\x10", 3)},
        {"Expand", REG_EXPAND_SZ, QByteArray("%P%\0", 4)},
        {"NoNul", REG_SZ, QByteArray("ab")},
        // Windows-1256: the Persian letters have codes, the check mark has none and becomes "?".
        {"Persian", REG_SZ, QByteArray("\xd3\xe1\xc7\xe3 \x80?\0", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same query is made for the default value: its name is the empty string.
        const Read r = read(kKey, c.name);
        ASSERT_EQ(r.open, ERROR_SUCCESS);
        ASSERT_EQ(r.query, ERROR_SUCCESS);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.size, std::uint32_t(c.bytes.size()));
        EXPECT_EQ(r.bytes, c.bytes);
    }
}

TEST_F(RegistryTest, KeysAreFoundInAnyLetterCaseAndTheirParentsExist)
{
    write(kExport);
    EXPECT_EQ(read("software\\MICROSOFT\\shared tools\\msinfo", "PATH").query, ERROR_SUCCESS);
    // A backslash at the end of the subkey is ignored.
    EXPECT_EQ(read("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO\\", "PATH").query, ERROR_SUCCESS);

    HKEY parent = 0;
    // The export has no section for SOFTWARE\Microsoft alone; the key exists because a longer path
    // runs through it. It can then serve as the root for a relative subkey.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft", 0, KEY_READ, parent), ERROR_SUCCESS);
    HKEY child = 0;
    ASSERT_EQ(RegOpenKeyExA(parent, "Shared Tools\\MSINFO", 0, KEY_READ, child), ERROR_SUCCESS);
    std::uint32_t type = 0, size = 0;
    // With no buffer the call succeeds although size goes in as 0, and only the size and the type
    // come back.
    EXPECT_EQ(RegQueryValueExA(child, "PATH", type, nullptr, size), ERROR_SUCCESS);  // the size alone
    EXPECT_EQ(size, 25u);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
}

TEST_F(RegistryTest, WhatTheHiveLacksIsNotFound)
{
    write(kExport);
    // "Shared Tools" exists as a parent, but a longer name that merely begins with it must not
    // match.
    EXPECT_EQ(read("SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO").open, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read(kKey, "Missing").query, ERROR_FILE_NOT_FOUND);
    // "=-" in an export deletes a value, and a dword that is not hexadecimal gives none. Both read
    // as if the line were absent, while the rest of the section stays usable.
    EXPECT_EQ(read(kKey, "Removed").query, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read(kKey, "Broken").query, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read(kKey, "Other").query, ERROR_FILE_NOT_FOUND);  // another root's value

    // A file without the header, and no file at all, hold no keys.
    write(kExport.mid(10));
    EXPECT_EQ(read(kKey, "PATH").open, ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(QFile::remove(m_path));
    EXPECT_EQ(read(kKey, "PATH").open, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AFileThatIsNoPlainFileHoldsNoKeysAndIsNotWaitedOn)
{
    // A named pipe would hold the open until someone wrote into it.
    const testsupport::NamedPipe pipe(m_path);
    ASSERT_TRUE(pipe.made());
    EXPECT_EQ(read(kKey, "PATH").open, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(pipe.released()) << "the open waited on the pipe";
}

TEST_F(RegistryTest, AValueLargerThanTheBufferIsRefusedWithItsSize)
{
    // With the closing NUL, 1023 characters fill the 1024 bytes of read()'s buffer exactly; one
    // more needs 1025. The export also has plain LF line ends here, unlike kExport.
    const QByteArray fits(1023, 'a');
    write("REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"Fits\"=\"" + fits + "\"\n\"Over\"=\"" + fits + "b\"\n");
    const Read ok = read("K", "Fits");
    EXPECT_EQ(ok.query, ERROR_SUCCESS);
    EXPECT_EQ(ok.size, 1024u);

    const Read over = read("K", "Over");
    EXPECT_EQ(over.query, ERROR_MORE_DATA);
    // The size needed is reported with the refusal, so a caller can come back with a larger
    // buffer.
    EXPECT_EQ(over.size, 1025u);
    EXPECT_EQ(over.bytes, QByteArray(1024, '\x7f'));  // nothing copied
}

TEST_F(RegistryTest, HandlesAreReadOnlyAndEndWhenClosed)
{
    write(kExport);
    HKEY key = 0;
    // One right beyond reading is enough to refuse the whole open, and the key handed back stays
    // 0.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | 0x0002 /* KEY_SET_VALUE */, key),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(key, 0u);
    // A parent must be a predefined root or a key that is open now; an arbitrary number is
    // neither.
    EXPECT_EQ(RegOpenKeyExA(0x1234, "K", 0, KEY_READ, key), ERROR_INVALID_HANDLE);

    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE, key), ERROR_SUCCESS);
    // The file is read when a key is opened: a later edit does not change an open key.
    write("REGEDIT4\n");
    std::uint32_t type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "PATH", type, nullptr, size), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Closing ends the handle for good: a query and a second close both report it as invalid.
    EXPECT_EQ(RegQueryValueExA(key, "PATH", type, nullptr, size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    // A new open reads the file again and finds the header with no keys below it.
    EXPECT_EQ(read(kKey, "PATH").open, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, TheSystemFileIsBelievedOnlyWhenNoOneButRootCanChangeIt)
{
    // Without the variable the system path applies. The tests below pass m_path directly, and
    // TearDown puts the variable back.
    qunsetenv("ROVU_REGISTRY_FILE");
    EXPECT_EQ(registryFilePath(), QStringLiteral("/etc/rovu/hklm.reg"));

    write(kExport);
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // The file belongs to the user running the test. Nobody else may write it, so the answer
    // depends on that owner alone: true for root, false for anyone else.
    EXPECT_EQ(onlyRootCanChange(m_path), ::geteuid() == 0);
    ASSERT_TRUE(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther));
    // Write permission for others, or for the group below, makes the answer false even when root
    // owns the file.
    EXPECT_FALSE(onlyRootCanChange(m_path));
    ASSERT_TRUE(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup));
    EXPECT_FALSE(onlyRootCanChange(m_path));
    // A file that is not there gives false, not an error.
    EXPECT_FALSE(onlyRootCanChange(m_dir.filePath(QStringLiteral("missing.reg"))));
}
