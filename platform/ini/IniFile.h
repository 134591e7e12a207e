#pragma once

#include <QString>

#include <utility>

namespace platform {

// Private-profile (INI) files as the programs expect them: sections in square brackets, one
// "key=value" entry a line, section and key matched without regard to letter case and with
// blanks around them ignored, the first of duplicates winning. Texts are in the ANSI code page.

// The value buffer of a read, in characters; a value is cut to one less than this.
inline constexpr int kProfileValueBuffer = 2048;

// The value of the entry, or defaultValue when the file, the section or the entry is missing
// or the file cannot be read; cut to bufferChars - 1 characters either way.
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                int bufferChars, const QString& fileName);

// Sets the entry, creating the file and the section where they are missing. Every other line
// keeps its bytes. The file is replaced in one step (written beside it, then renamed), so a
// reader, or a writer stopped at any moment, leaves the old or the new file, never half of one;
// the replacement keeps the owner, group, mode and access list. False, and the file as it was,
// when it cannot be written (also when it is read-only, or its owner or group is not one the
// writer may give the replacement), or when the section, key or value would break the file's
// lines (a key that starts with "[", ";" or "#", or holds "=").
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName);

// The INI file class over those functions: reads with the 2048-character buffer, and a write
// that fails throws PlatformError naming the file and, where known, why.
class IniFile {
public:
    explicit IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

    const QString& FileName() const { return m_fileName; }
    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
    void WriteString(const QString& section, const QString& ident, const QString& value) const;

private:
    QString m_fileName;
};

}  // namespace platform
