#pragma once

#include <cstdint>

// The form's timers and the paces of its lookups (it has no places: it is never shown).
namespace printsentry::layout {

inline constexpr int PollIntervalMs = 10;
inline constexpr int EndCheckIntervalMs = 1000;
// While the spooler gave no printers (it was not ready at start), they are asked for again this often.
inline constexpr std::int64_t PrinterRetryMs = 5000;
// At the end, the jobs the server has finished by then are polled for this long at most.
inline constexpr int LastPollsMs = 1000;
// Past that time, polls still go on while the spooler's answer is coming, this many at most: a
// server that never gives the whole answer (one that refuses part of it) does not keep the end off.
inline constexpr int LastPollsPastTheTime = 20;

// Reverse name lookups: an answer not there after LookupTimeoutMs counts as no name; answers,
// found or not, are kept for LookupKeepMs.
inline constexpr std::int64_t LookupTimeoutMs = 3000;
inline constexpr std::int64_t LookupKeepMs = std::int64_t{10} * 60 * 1000;

}  // namespace printsentry::layout
