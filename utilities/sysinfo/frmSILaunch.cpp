/*
 * Finds the System Information program through the registry and starts it. LaunchSystemInfo asks
 * GetRegValue for a full path first, and for a folder only when that value cannot be read. Errors
 * on the way are thrown as PlatformError and end, like a program not found in the folder, in the
 * same message box.
 */
#include "utilities/sysinfo/frmSI.h"

#include "utilities/sysinfo/frmSITexts.h"

#include "platform/PlatformError.h"
#include "platform/win/CodePage.h"
#include "platform/win/Paths.h"

#include <QByteArray>
#include <QFileInfo>

namespace sysinfo {
namespace {

constexpr std::int32_t kInvalidProcedureCall = 5;

// Closes an opened key on every way out.
class OpenedKey {
public:
    explicit OpenedKey(platform::HKEY key) : m_key(key) {}
    ~OpenedKey() { platform::RegCloseKey(m_key); }
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;
    platform::HKEY get() const { return m_key; }

private:
    platform::HKEY m_key;
};

[[noreturn]] void fail(std::int32_t number, const QString& description)
{
    throw platform::PlatformError(number, texts::Title.toString(), description);
}

}  // namespace

bool frmSI::GetRegValue(platform::HKEY root, const QString& subKey, const QString& valueName, QString& text)
{
    platform::HKEY handle = 0;
    if (platform::RegOpenKeyExA(root, platform::toAnsi(subKey), 0, platform::KEY_READ, handle) !=
        platform::ERROR_SUCCESS) {
        text.clear();
        return false;
    }
    // Made only after the open succeeds, so there is a key to close; it also closes it when fail
    // throws below.
    const OpenedKey key(handle);

    QByteArray buffer(kValueBufferBytes, '\0');
    std::uint32_t type = platform::REG_NONE;
    std::uint32_t size = kValueBufferBytes;
    if (platform::RegQueryValueExA(key.get(), platform::toAnsi(valueName), type, buffer.data(), size) !=
        platform::ERROR_SUCCESS) {
        text.clear();
        return false;
    }
    // The last byte is looked at; a value of no bytes has none, which is an error of its own.
    if (size == 0)
        fail(kInvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    buffer.truncate(size);
    // One closing NUL at most is dropped, as the stored data may or may not end in one.
    if (buffer.endsWith('\0'))
        buffer.chop(1);
    // A PATH value of another type still returns true; the caller's text stays empty and
    // startSystemInformation reports it as a file not found.
    if (type == platform::REG_SZ)
        text = platform::fromAnsi(buffer);
    return true;
}

void frmSI::startSystemInformation(const QString& program)
{
    // The whole text is the program's path, blanks and all; no arguments.
    if (program.isEmpty() || !m_services.startProgram(program))
        fail(platform::errnum::FileNotFound, QStringLiteral("File not found"));
}

void frmSI::LaunchSystemInfo()
{
    try {
        QString text;
        if (GetRegValue(platform::HKEY_LOCAL_MACHINE, texts::PathKey.toString(), texts::PathValue.toString(), text)) {
            // Once this value is read the folder is not tried: a path that is empty or does not
            // start throws straight to the catch below.
            startSystemInformation(text);
            return;
        }
        text.clear();
        if (GetRegValue(platform::HKEY_LOCAL_MACHINE, texts::FolderKey.toString(), texts::FolderValue.toString(), text)) {
            const QString program = text + platform::PathSeparator + texts::ProgramFile.toString();
            if (QFileInfo(program).isFile()) {
                startSystemInformation(program);
                return;
            }
        }
        m_services.showMessage(texts::Unavailable.toString(), texts::Title.toString());
    } catch (...) {
        m_services.showMessage(texts::Unavailable.toString(), texts::Title.toString());
    }
}

}  // namespace sysinfo
