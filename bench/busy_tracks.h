// The load the real-time benchmarks share: eight play tracks with a message every tick each
// (a note on one tick, its end the next), for the scripted host to play.
#pragma once
#include <cstdint>

#include "mpu/scripted_host.h"

namespace tram::bench {

inline void buildBusyTracks(int seconds, std::int64_t periodMicros) {
    test::scriptedHost = {};
    auto ticks = static_cast<std::uint32_t>(seconds * 1'000'000 / periodMicros);
    for (std::size_t k = 0; k < 8; ++k) {
        auto status = static_cast<std::uint8_t>(0x90 | k);
        for (std::uint32_t t = 1; t + 1 < ticks; t += 2) {
            auto key = static_cast<std::uint8_t>(40 + (t / 2 + k * 5) % 40);
            test::scriptedHost.tracks[k].push_back({t, {status, key, 90}});
            test::scriptedHost.tracks[k].push_back({t + 1, {status, key, 0}});
        }
    }
}

}  // namespace tram::bench
