// The MIDI switch box's port. There is no I/O port to write on Linux: the byte
// goes to the file or device named by TRAM_SWITCHBOX, and nowhere when that is
// unset. Opening never creates, truncates or blocks, so a FIFO nobody reads or
// a stray regular file cannot hang start-up.
#pragma once
#include <cstdint>

#include "platform/result.h"

namespace tram::platform {

inline constexpr const char* kSwitchBoxVariable = "TRAM_SWITCHBOX";

// Done when the byte was written or there is nowhere to write it; otherwise
// errno and the system's text, with the device name in front.
Result<Done> writeSwitchBoxByte(std::uint8_t state);

}  // namespace tram::platform
