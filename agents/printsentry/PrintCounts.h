#pragma once

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The plain functions of the counts file and of client naming.
namespace printsentry {

// An integer text: optional leading spaces, an optional sign, then decimal digits, or a
// hexadecimal number after "$", "x" or "0x" (either case); nothing after it; within min..max.
std::optional<std::int64_t> readIntegerText(const QString& text, std::int64_t min, std::int64_t max);
// The same within the signed 32-bit range.
std::optional<std::int32_t> readInteger32(const QString& text);

bool IsIntegerText(const QString& text);  // after every "." is removed
int CountOccurrences(QString text, const QString& sub);
bool IsIPv4Address(const QString& text);
// An IPv6 address in its text form ("fd00::2"); such a client, too, is counted under its name.
bool isIPv6Address(const QString& text);
// The host name of an IPv4 address in dotted form or of an IPv6 address, or "" (also for a text
// that does not convert). Blocks until the resolver answers.
QString HostNameFromIP(const QString& address);

// The client of a machine name: trimmed, less a leading "\\" or "//".
QString clientTextOf(const QString& machineName);
// A client key that cannot break the counts file's lines nor hide in them: "=", "[", "]", control
// characters and a leading ";" or "#" become "_", and an empty key is "_".
QString safeClientKey(const QString& key);

// The pages of a finished job: copies x the larger of total and printed, each at least 1.
std::int64_t jobPages(std::int64_t totalPages, std::int64_t copies, std::int64_t printedPages);

// How the counts file is changed beside the server, which reads and resets the totals. A read that
// lacks totals the file held a moment before, or finds it empty, most likely met a copy being
// rewritten in place: it is read again every kRereadMs until it holds them again, or has read the
// same for kSettledMs (the server's own doing), within kCutReadPatienceMs.
inline constexpr int kRereadMs = 10;
inline constexpr int kSettledMs = 1000;
inline constexpr int kCutReadPatienceMs = 3000;

class CountsFile {
public:
    // The new value of an entry, given the value read (defaultValue when missing).
    using Change = std::function<QString(const QString& stored)>;

    // Sets the entry to what `change` makes of the value read, from one read of the file under
    // its lock (platform::LockedProfile); answers the value written. Throws PlatformError when the
    // file cannot be written, or still lacks totals it held once the patience has run out; the
    // file is then left as it is.
    QString update(const QString& path, const QString& section, const QString& key, const QString& defaultValue,
                   const Change& change);

private:
    QSet<QString> m_held;  // the section's keys, case-folded, after the last write
};

}  // namespace printsentry
