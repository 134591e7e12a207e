#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

#include <sys/stat.h>

namespace platform {

// Private-profile (INI) files as the programs expect them: sections in square brackets, one
// "key=value" entry a line, section and key matched without regard to letter case and with
// blanks around them ignored, the first of duplicates winning. Texts are in the ANSI code page;
// a UTF-8 byte-order mark before the first line is read past and not written back.

// The value buffer of a read, in characters; a value is cut to one less than this.
inline constexpr int kProfileValueBuffer = 2048;

// The value of the entry, or defaultValue when the file, the section or the entry is missing
// or the file cannot be read (also when it is no regular file, or larger than any settings file
// of ours); cut to bufferChars - 1 characters either way.
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                int bufferChars, const QString& fileName);

// Sets the entry, creating the file and the section where they are missing. Every other line
// keeps its bytes. The file is replaced in one step (written beside it, then renamed), so a
// reader, or a writer stopped at any moment, leaves the old or the new file, never half of one;
// the replacement keeps the owner, group, mode and access list. False, and the file as it was,
// when it cannot be written (also when it is read-only, or its owner or group is not one the
// writer may give the replacement), or when the section, key or value would break the file's
// lines (a key that starts with "[", ";" or "#", or holds "="). Made through a LockedProfile.
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName);

class PlainFile;

// One read of the file for a change made from that same read, under an advisory lock (flock,
// exclusive) held from the read until this is destroyed, the replacement's rename included. A
// writer that takes the same lock, and once it holds it checks that the name still names the file
// it locked, neither loses a change made here nor has its own lost. A missing file is made, empty,
// to be locked, and taken away again when nothing is written. Throws PlatformError naming the
// file when it cannot be opened, read or locked within a few seconds, or is no regular file.
class LockedProfile {
public:
    explicit LockedProfile(QString fileName);
    ~LockedProfile();
    LockedProfile(const LockedProfile&) = delete;
    LockedProfile& operator=(const LockedProfile&) = delete;

    const QByteArray& bytes() const { return m_bytes; }  // as read, then as written
    bool made() const { return m_made; }                 // the file was missing
    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
    // The keys of the section's entries, as the file spells them.
    QStringList keys(const QString& section) const;
    // Replaces the file with the bytes read and the entry set, as WritePrivateProfileString
    // would; throws PlatformError naming the file and, where known, why.
    void WriteString(const QString& section, const QString& ident, const QString& value);

private:
    QString m_fileName;
    std::unique_ptr<PlainFile> m_file;
    struct stat m_held {};
    QByteArray m_bytes;
    bool m_made = false;
    bool m_written = false;
};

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
