#pragma once

#include <cstdint>

namespace platform {

// Message-beep kinds of the programs.
inline constexpr std::uint32_t MB_ICONERROR = 0x10;
inline constexpr std::uint32_t MB_ICONINFORMATION = 0x40;

// Plays the system sound of a message-beep kind. Passed in, so tests can hear it.
class BeepSink {
public:
    virtual ~BeepSink() = default;
    virtual void messageBeep(std::uint32_t kind) = 0;
};

// The desktop's sound theme where canberra-gtk-play is found, else the display's bell.
BeepSink& systemBeeps();

}  // namespace platform
