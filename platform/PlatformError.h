#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

namespace platform {

// What every platform call throws on failure, shaped like the run-time error the programs
// were written against: a number (often an HRESULT), a source and a description.
class PlatformError : public std::exception {
public:
    PlatformError(std::int32_t number, QString source, QString description);

    std::int32_t number() const { return m_number; }
    const QString& source() const { return m_source; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::int32_t m_number;
    QString m_source;
    QString m_description;
    std::string m_what;
};

// Error numbers the programs test for or log.
namespace errnum {
inline constexpr std::int32_t Fail = static_cast<std::int32_t>(0x80004005);          // unspecified failure
inline constexpr std::int32_t NoSuchTable = static_cast<std::int32_t>(0x80040E37);   // table or view missing
inline constexpr std::int32_t NoSuchColumn = static_cast<std::int32_t>(0x80040E10);  // column missing
inline constexpr std::int32_t BadPassword = static_cast<std::int32_t>(0x80040E4D);   // not a valid password
inline constexpr std::int32_t ItemNotFound = static_cast<std::int32_t>(0x800A0CC1);  // no field of that name
inline constexpr std::int32_t ObjectClosed = static_cast<std::int32_t>(0x800A0E78);  // operation on a closed object
inline constexpr std::int32_t TypeMismatch = static_cast<std::int32_t>(0x80040E07);  // value the column refuses
inline constexpr std::int32_t Overflow = 6;                                          // number out of range
inline constexpr std::int32_t FileNotFound = 53;
inline constexpr std::int32_t BadFileFormat = 321;
inline constexpr std::int32_t PathFileAccess = 75;
inline constexpr std::int32_t SubscriptOutOfRange = 9;
}  // namespace errnum

}  // namespace platform
