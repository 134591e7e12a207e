#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The head of a push to a station: size "," then destination "<>" name ":", in the code page.
namespace sendagent {

// The largest length the header's count can announce.
inline constexpr std::int64_t kMaxFileLen = 2147483647;

// Items 1 and 2: the length in decimal and ",".
QByteArray pushHeaderSize(std::int32_t fileLen);
// Items 3 to 6: the destination with every ":" as "*", "<>", the file name, ":".
QByteArray pushHeaderNames(const QString& destText, const QString& fileName);

// Why a file cannot be announced, "" when it can: a length the count cannot hold, or a name
// holding ":" (it would end the header early) or no name at all.
QString pushRefusal(std::int64_t fileLen, const QString& fileName);

}  // namespace sendagent
