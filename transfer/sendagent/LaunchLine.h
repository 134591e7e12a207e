#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Reading the fields of SendAgent's launch line.
namespace sendagent {

inline constexpr QStringView kFieldSeparator = u"**";
inline constexpr int kFieldCount = 10;

// The fields of the argument text, or std::nullopt when the program must end at once: a blank
// text, a first field that is not the token once trimmed, or fewer than ten fields.
std::optional<QStringList> launchFields(const QString& argumentText, const QString& token);

// Rounded to the nearest integer, halves to even. Throws PlatformError (overflow) when the
// result does not fit a signed 32-bit integer.
std::int32_t toLong(double value);

// The chunk size in force for the size read from field 3: below 1024 bytes the default; above
// kMaxChunk, kMaxChunk, so that a launch line cannot make the program take gigabytes.
inline constexpr std::int32_t kDefaultChunk = 7168;
inline constexpr std::int32_t kMaxChunk = 16 * 1024 * 1024;
constexpr std::int32_t effectiveChunkSize(std::int32_t read)
{
    return read < 1024 ? kDefaultChunk : (read > kMaxChunk ? kMaxChunk : read);
}

// Field 9: True or False in any letter case, or a number (non-zero is true). Throws
// PlatformError (type mismatch) for any other text.
bool toBoolean(const QString& text);

}  // namespace sendagent
