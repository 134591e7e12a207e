#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The registry as far as the programs read it: HKEY_LOCAL_MACHINE kept in a registry export text
// file ("REGEDIT4", UTF-8) that its administrator writes. The file is read again on every open, so
// an edit counts from the next open on. Nothing here writes to it.
namespace platform {

using HKEY = std::uint32_t;  // a 32-bit registry handle
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_NOTIFY = 0x0010;
inline constexpr std::uint32_t KEY_READ = 0x20019;

// Value types.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

// Answers of the calls below.
inline constexpr std::int32_t ERROR_SUCCESS = 0;
inline constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::int32_t ERROR_MORE_DATA = 234;

// The file of HKEY_LOCAL_MACHINE: $ROVU_REGISTRY_FILE when set (tests, the demo), else
// kSystemRegistryFile.
inline constexpr const char* kSystemRegistryFile = "/etc/rovu/hklm.reg";
QString registryFilePath();

// True when only root can change the file and its folder (owner root, no group or other write).
bool onlyRootCanChange(const QString& path);

// Opens subKey ("\" between its levels, any letter case) below root, a predefined root or a key
// opened here. Only read access is granted. The system file is only believed while no one but
// root can change it or its folder; otherwise the hive counts as empty.
std::int32_t RegOpenKeyExA(HKEY root, const QByteArray& subKey, std::uint32_t options, std::uint32_t samDesired,
                           HKEY& result);

// Copies a value's bytes into data, at most dataSize of them. The bytes are those of the ANSI
// code page for texts, with their NUL. On return dataSize holds the value's byte count; when it
// exceeds the buffer the answer is ERROR_MORE_DATA and nothing is copied. valueName "" is the
// key's default value. data may be null to ask for the size alone.
std::int32_t RegQueryValueExA(HKEY key, const QByteArray& valueName, std::uint32_t& type, char* data,
                              std::uint32_t& dataSize);

std::int32_t RegCloseKey(HKEY key);

}  // namespace platform
