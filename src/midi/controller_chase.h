// The search back from a start position for the most recent program, pitch wheel,
// modulation (1), sustain (64) and volume (7) of each MIDI channel, sent as immediate
// messages before the music starts, so the synthesizers are where the song has put them.
// It runs in the foreground, before the interface starts, with the track blocks in place.
#pragma once
#include <array>
#include <cstdint>

#include "midi/play_state.h"

namespace tram::midi {

// One remembered value: its data bytes and the sounding time of the event it came from.
struct ChasedValue {
    bool isFound = false;
    std::int64_t time = 0;
    int track = -1;  // which track it came from
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

// Per channel, in sending order: program, pitch wheel, controllers 1, 64, 7.
inline constexpr int kChasedKinds = 5;
using ChannelChase = std::array<ChasedValue, kChasedKinds>;

struct ControllerChaseState {
    std::array<ChannelChase, 16> channels{};
};
extern ControllerChaseState controllerChase;
void resetControllerChase();

// Walks every track that is neither muted nor archived back from where `state` starts (the
// same basis: each event at its sounding time, loop base and offset included, before the
// start time) to its first event, and sends what it finds for each channel 0-15. Shows the
// searching message meanwhile.
void chaseControllers(const PlayState& state);

}  // namespace tram::midi
