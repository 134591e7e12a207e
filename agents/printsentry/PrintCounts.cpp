/*
 * Holds the text and number rules behind the print counts, and the update of the counts file.
 * Integer reading is layered: readIntegerText does the work, readInteger32 narrows its range, and
 * IsIntegerText and IsIPv4Address build on that. Other functions resolve an address to a host
 * name, turn a machine name into a usable key and work out a job's pages. CountsFile::update
 * changes one stored value under the file's lock and remembers in m_held which keys it saw, to
 * notice a file caught half written.
 */
#include "agents/printsentry/PrintCounts.h"

#include "agents/printsentry/TForm1Texts.h"

#include "common/Trim.h"
#include "platform/PlatformError.h"
#include "platform/ini/IniFile.h"
#include "platform/win/CodePage.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <limits>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace printsentry {

// Accepts leading spaces, one sign, an optional hex prefix ($, x or 0x) and then digits up to the
// very end: " -0x1F" reads as -31, while "12 " fails on its trailing space. No digits, overflow
// and a value outside min to max all give nullopt.
std::optional<std::int64_t> readIntegerText(const QString& text, std::int64_t min, std::int64_t max)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Nothing is left after the sign or prefix, as in "-" or "$".
    if (i == n)
        return std::nullopt;
    // Read as a magnitude up to 2^63, so that the most negative value still reads.
    constexpr std::uint64_t kCap = std::uint64_t(1) << 63;
    std::uint64_t value = 0;
    for (; i < n; ++i) {
        const char16_t ch = text[i].unicode();
        int digit = -1;
        if (ch >= u'0' && ch <= u'9')
            digit = ch - u'0';
        else if (base == 16 && ch >= u'a' && ch <= u'f')
            digit = ch - u'a' + 10;
        else if (base == 16 && ch >= u'A' && ch <= u'F')
            digit = ch - u'A' + 10;
        // Tests before multiplying, so value never passes 2^63 = 9223372036854775808. With
        // 922337203685477580 read so far, a digit 8 still fits, but for 9 the limit drops to
        // 922337203685477579 and the text is refused.
        if (digit < 0 || value > (kCap - std::uint64_t(digit)) / std::uint64_t(base))
            return std::nullopt;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
    }
    std::int64_t result = 0;
    // 2^63 has no positive int64 counterpart to negate, so the minimum is given directly; without
    // the minus sign the same magnitude is refused.
    if (negative)
        result = value == kCap ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(value);
    else if (value == kCap)
        return std::nullopt;
    else
        result = std::int64_t(value);
    if (result < min || result > max)
        return std::nullopt;
    return result;
}

// The range check makes the cast lossless. Hex is not wrapped to negative: "$FFFFFFFF" is
// 4294967295 and gives nullopt.
std::optional<std::int32_t> readInteger32(const QString& text)
{
    const auto v =
        readIntegerText(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    return v ? std::optional<std::int32_t>(std::int32_t(*v)) : std::nullopt;
}

// Dots are dropped before reading, so "1.234" counts as an integer; "." becomes empty and does
// not.
bool IsIntegerText(const QString& text)
{
    if (text.isEmpty())
        return false;
    return readInteger32(QString(text).remove(u'.')).has_value();
}

// Removes only the first character of each hit, so overlapping hits count: "aaa" contains "aa"
// twice. The text is taken by value because the search uses it up.
int CountOccurrences(QString text, const QString& sub)
{
    int count = 0;
    // The test for an empty sub comes first, since an empty string is found at 0 every time and
    // the loop would not stop on its own.
    for (qsizetype at = text.indexOf(sub); !sub.isEmpty() && at >= 0; at = text.indexOf(sub)) {
        ++count;
        text.remove(at, 1);
    }
    return count;
}

bool IsIPv4Address(const QString& text)
{
    if (text.size() < 7 || text.size() > 15)
        return false;
    if (CountOccurrences(text, QStringLiteral(".")) != 3)
        return false;
    const QStringList parts = text.split(u'.');
    // Three dots guarantee four parts. IsIntegerText must be tested first, as it ensures that the
    // optional read after it holds a value.
    return std::all_of(parts.begin(), parts.end(),
                       [](const QString& part) { return IsIntegerText(part) && *readInteger32(part) < 256; });
}

bool isIPv6Address(const QString& text)
{
    in6_addr converted{};
    return text.contains(u':') && ::inet_pton(AF_INET6, text.toLatin1().constData(), &converted) == 1;
}

namespace {

QString nameOf(const sockaddr* sa, socklen_t size)
{
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail; otherwise its digits would come back as if
    // they were a name.
    if (::getnameinfo(sa, size, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
        return QString();
    return platform::fromAnsi(QByteArray(host));
}

}  // namespace

// Blocks until the resolver answers. Returns an empty string both for text that is no address and
// for an address without a name.
QString HostNameFromIP(const QString& address)
{
    if (isIPv6Address(address)) {
        sockaddr_in6 sa{};
        sa.sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, address.toLatin1().constData(), &sa.sin6_addr);
        return nameOf(reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    }
    const in_addr_t converted = ::inet_addr(platform::toAnsi(address).constData());
    if (converted == INADDR_NONE)
        return QString();
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = converted;
    return nameOf(reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
}

// Strips one leading pair of slashes after trimming, so "\\PC7" and "PC7" give the same client.
QString clientTextOf(const QString& machineName)
{
    QString client = common::trimControl(machineName);
    if (client.startsWith(QStringLiteral("\\\\")) || client.startsWith(QStringLiteral("//")))
        return client.mid(2);
    return client;
}

// Replaces characters one for one, so different names can end up as the same key: "a=b" and "a[b"
// do.
QString safeClientKey(const QString& key)
{
    QString safe = key;
    // An equals sign would end the key early, a bracket could look like a section heading, and a
    // line break would split the entry.
    for (QChar& ch : safe)
        if (ch == u'=' || ch == u'[' || ch == u']' || ch.unicode() < 32)
            ch = texts::KeyStandIn;
    // A line that starts with ";" or "#" is a comment to the readers of the file.
    const auto first = std::find_if(safe.begin(), safe.end(), [](QChar ch) { return !ch.isSpace(); });
    if (first != safe.end() && (*first == u';' || *first == u'#'))
        *first = texts::KeyStandIn;
    return common::trimControl(safe).isEmpty() ? texts::NamelessClient.toString() : safe;
}

// Copies times the larger of total and printed pages, each raised to at least 1. A job with 3
// total pages, 2 copies and 0 printed gives 2 * max(3, 1) = 6; an all-zero record still counts as
// 1.
std::int64_t jobPages(std::int64_t totalPages, std::int64_t copies, std::int64_t printedPages)
{
    // Within the record's own ranges, so that the product cannot overflow.
    constexpr std::int64_t kMaxPages = std::numeric_limits<std::uint32_t>::max();
    const std::int64_t t = std::clamp<std::int64_t>(totalPages, 1, kMaxPages);
    const std::int64_t c = std::clamp<std::int64_t>(copies, 1, std::numeric_limits<std::int16_t>::max());
    const std::int64_t p = std::clamp<std::int64_t>(printedPages, 1, kMaxPages);
    return c * std::max(t, p);
}

namespace {

// A key as the file compares it: in the code page, in any letter case.
QString folded(const QString& key)
{
    return platform::fromAnsi(platform::toAnsi(key.trimmed())).toCaseFolded();
}

}  // namespace

// Reads, changes and writes the value while holding the file's lock, and returns what it wrote. If
// the file seems cut short it lets go, sleeps and reads again, so the call can block its thread.
// change runs once, just before the write, and not at all when this throws. m_held is tied to
// neither path nor section, so keep one object to one section of one file.
QString CountsFile::update(const QString& path, const QString& section, const QString& key, const QString& defaultValue,
                           const Change& change)
{
    QElapsedTimer waited;
    waited.start();
    // Not valid until a first cut reading; from then on it times how long the bytes have stayed
    // the same.
    QElapsedTimer unchanged;
    QByteArray previous;
    for (;;) {
        {
            platform::LockedProfile file(path);
            QSet<QString> keys;
            for (const QString& k : file.keys(section))
                keys.insert(folded(k));
            // Cut means that a key held after the last update is gone, or that the file is empty
            // and made() is false. m_held starts without keys, and an empty set is contained in
            // any other, so the first test cannot fail on a first call.
            const bool cut = !keys.contains(m_held) || (file.bytes().isEmpty() && !file.made());
            // Keys that stay away while the bytes hold still for kSettledMs are taken as really
            // removed, and the update goes ahead without them.
            const bool settled = unchanged.isValid() && file.bytes() == previous && unchanged.elapsed() >= kSettledMs;
            if (!cut || settled) {
                const QString value = change(file.ReadString(section, key, defaultValue));
                file.WriteString(section, key, value);
                keys.insert(folded(key));
                // Set only after the write, so a write that throws leaves the earlier keys in
                // force. The new set also drops keys whose loss was accepted as settled.
                m_held = keys;
                return value;
            }
            // Reached only while the file still looks cut and has not settled, for instance
            // because its bytes keep changing.
            if (waited.elapsed() >= kCutReadPatienceMs)
                throw platform::PlatformError(
                    platform::errnum::Fail, texts::LogTool.toString(),
                    QStringLiteral("%1 is left as it is: it keeps lacking totals it held a moment ago").arg(path));
            // Any change in the bytes restarts the settling time, so only an unbroken quiet spell
            // counts.
            if (!unchanged.isValid() || file.bytes() != previous) {
                previous = file.bytes();
                unchanged.start();
            }
        }  // the lock is let go while the other writer finishes
        QThread::msleep(kRereadMs);
    }
}

}  // namespace printsentry
