// One outgoing MIDI message as the interface hands it on: its bytes (a complete message, or
// one piece of a paced exclusive message) and the play tick it was due at.
#pragma once
#include <cstdint>
#include <span>

namespace tram::platform {

struct MidiMessage {
    std::span<const std::uint8_t> bytes;
    std::uint32_t tick = 0;
};

}  // namespace tram::platform
