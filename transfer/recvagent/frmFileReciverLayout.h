#pragma once

#include <cstdint>

// The window's timers and the bounds of its connections.
namespace recvagent::layout {

inline constexpr int kTimer1Ms = 100;
inline constexpr int kCheckForChangesMs = 1000;
inline constexpr int kListenRetryMs = 3000;

// Transfer slots at once, besides the listener.
inline constexpr int kMaxSlots = 256;
// Slots one peer address may hold at once; its further connections are refused at once, so that
// one client cannot keep the others out.
inline constexpr int kMaxSlotsPerPeer = 16;
// An upload header longer than this is refused.
inline constexpr std::int64_t kMaxHeaderBytes = 4096;
// A connection's header must be complete this long after it was accepted; afterwards, every
// window must bring this many bytes, or all that is left when less.
inline constexpr std::int64_t kHeaderDeadlineMs = 30000;
inline constexpr std::int64_t kProgressWindowMs = 120000;
inline constexpr std::int64_t kProgressBytes = std::int64_t{16} * 1024;
inline constexpr int kBoundsCheckMs = 1000;
// Records of one kind from one peer: at most one in this time.
inline constexpr std::int64_t kLogQuietMs = 60000;
// Records caused by peers, of all kinds and from all peers together: at most this many a second.
inline constexpr int kPeerRecordsPerSecond = 4;
// Ticks a change file without its end marker is kept for the server to finish it.
inline constexpr int kChangeFilePatienceTicks = 5;
// A change file names one folder; a file far larger is not read.
inline constexpr std::int64_t kChangeFileMaxBytes = std::int64_t{1} << 20;

// The hidden window: outside the screen, Tahoma 9.
inline constexpr int kWindowLeft = -32000;
inline constexpr int kWindowTop = -32000;
inline constexpr int kWindowWidth = 120;
inline constexpr int kWindowHeight = 40;
inline constexpr const char* kFontFamily = "Tahoma";
inline constexpr int kFontPointSize = 9;

}  // namespace recvagent::layout
