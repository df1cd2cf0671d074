// A stand-in for playback in tests and benchmarks: answers the interface's track requests
// from a fixed list of messages per MPU track, with timing overflows for long gaps and a data
// end after the last one.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_service.h"

namespace tram::test {

struct ScriptEvent {
    std::uint32_t tick;
    std::array<std::uint8_t, 3> bytes;  // a three-byte channel message, status always given
};

struct ScriptedHostState {
    std::array<std::vector<ScriptEvent>, 8> tracks{};  // sorted by tick
    std::array<std::size_t, 8> next{};
    std::array<std::uint32_t, 8> lastTick{};
};
inline ScriptedHostState scriptedHost;

inline void answerFromScript(int track) {
    auto k = static_cast<std::size_t>(track);
    const auto& events = scriptedHost.tracks[k];
    std::size_t& next = scriptedHost.next[k];
    std::uint32_t& last = scriptedHost.lastTick[k];
    if (next >= events.size()) {
        mpu::mpuWriteData(0x00);
        mpu::mpuWriteData(0xFC);
        return;
    }
    const ScriptEvent& e = events[next];
    std::uint32_t delta = e.tick - last;
    if (delta >= 240) {
        mpu::mpuWriteData(0xF8);
        last += 240;
        return;
    }
    mpu::mpuWriteData(static_cast<std::uint8_t>(delta));
    for (std::uint8_t b : e.bytes) mpu::mpuWriteData(b);
    last = e.tick;
    ++next;
}

// Starts play of the tracks that have events, conductor off, from tick 0.
inline void startScriptedPlay() {
    std::uint8_t active = 0;
    for (std::size_t k = 0; k < 8; ++k)
        if (!scriptedHost.tracks[k].empty()) active = static_cast<std::uint8_t>(active | 1u << k);
    scriptedHost.next = {};
    scriptedHost.lastTick = {};
    mpu::setTrackRequestHandler(answerFromScript);
    mpu::mpuCommandWithData(0xEC, active);
    mpu::mpuCommand(0x8E);
    mpu::mpuStartPlay(true);
}

}  // namespace tram::test
