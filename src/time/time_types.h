// The two readings of a song time that the time modules share: measure:beat:tick
// through the meter map, and hours:minutes:seconds:frames through the tempo map.
#pragma once
#include <cstdint>

#include "store/event_list.h"

namespace tram::time {

using store::Tick;  // ticks from the start of the song, 120 per quarter note

struct MbtTime {
    std::uint32_t measure = 1;  // from 1
    std::uint32_t beat = 1;     // from 1
    std::uint32_t tick = 0;     // within the beat, from 0
    friend bool operator==(const MbtTime&, const MbtTime&) = default;
};

struct SmpteTime {
    std::uint32_t hours = 0;  // not limited to 99: a 32-bit frame count reaches about 49,700 hours
    std::uint32_t minutes = 0;
    std::uint32_t seconds = 0;
    std::uint32_t frames = 0;
    friend bool operator==(const SmpteTime&, const SmpteTime&) = default;
};

}  // namespace tram::time
