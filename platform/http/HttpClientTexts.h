#pragma once

#include <QStringView>

// Every failure text of the HTTP client, once. %1 is the host as an address writes it.
namespace platform::http_texts {

inline constexpr QStringView OtherRequestWaiting = u"Another request of this client is still waiting.";
inline constexpr QStringView NotPlainHttp = u"Only plain http addresses with a host are requested, not %1.";
inline constexpr QStringView Cancelled = u"The request was cancelled.";
inline constexpr QStringView CancelledFor = u"The request to %1 was cancelled.";
// %2: the read time-out in seconds.
inline constexpr QStringView NoReplyWithin = u"No reply from %1 within %2 seconds.";
// %2: the bound in bytes.
inline constexpr QStringView TooLarge = u"The reply from %1 is larger than %2 bytes.";
// %2: the status.
inline constexpr QStringView Answered = u"The server %1 answered %2.";
inline constexpr QStringView RedirectionsNotFollowed = u" Redirections are not followed.";
// %2: an informational status the server ended its header with.
inline constexpr QStringView AnsweredNoReply = u"The server %1 answered %2, which is no reply to the request.";
inline constexpr QStringView TwoLengths = u"The reply from %1 declares two different lengths.";
inline constexpr QStringView LengthNoNumber = u"The reply from %1 declares a length that is not one number.";
// %2: the bound in bytes.
inline constexpr QStringView HeaderTooLarge = u"The header lines of the reply from %1 take more than %2 bytes.";
inline constexpr QStringView HeaderLineTooLong = u"The reply from %1 has a header line too long to be read.";
inline constexpr QStringView ChunkFramingUnreadable =
    u"The reply from %1 has a chunk size or trailer line that cannot be read.";
// %2: the bound in bytes.
inline constexpr QStringView FramingTooLarge =
    u"The chunks of the reply from %1 carry more than %2 bytes besides their data.";
inline constexpr QStringView HostNotFound = u"Host %1 not found.";
inline constexpr QStringView Refused = u"Connection to %1 refused.";
// %2: the connect time-out in seconds.
inline constexpr QStringView NoConnectionWithin = u"Could not connect to %1 within %2 seconds.";
inline constexpr QStringView ClosedEarly = u"The connection to %1 was closed before the reply was complete.";
// %2: libcurl's own words.
inline constexpr QStringView Failed = u"The request to %1 failed: %2";

}  // namespace platform::http_texts
