#pragma once

// How long SendAgent waits for what, in milliseconds.
namespace sendagent::layout {

inline constexpr int TimerIntervalMs = 200;
// A station that has acknowledged every byte and keeps silent this long has taken the file.
inline constexpr int EndOfStreamWaitMs = 10000;
// A station that acknowledges no byte for this long while bytes wait has stopped reading.
inline constexpr int StallMs = 60000;

}  // namespace sendagent::layout
