// What the wake-up benchmarks share: each thread's voluntary context switches (each one a
// sleep that ended) by thread id, and the song they play: 16 tracks, a note every eighth on
// each, the tracks' phases spread, at tempo 120 and timebase 120 (240 ticks a second).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "store/event_list.h"
#include "store/track_table.h"
#include "time/tempo_map.h"

namespace tram::bench {

inline constexpr int kEighthsTracks = 16;
inline constexpr std::uint32_t kEighthsSpacing = 60;  // an eighth at timebase 120
inline constexpr int kEighthsTicksPerSecond = 240;

struct ThreadCount {
    std::string name;
    long wakeUps = 0;
};

// The threads under `tasks` (/proc/<pid>/task), all but `skip`.
inline std::map<int, ThreadCount> wakeUpsByThread(const std::filesystem::path& tasks,
                                                  int skip = -1) {
    std::map<int, ThreadCount> counts;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
        const int thread = std::atoi(entry.path().filename().c_str());
        if (thread == skip) continue;
        std::ifstream status(entry.path() / "status");
        std::string line;
        ThreadCount& count = counts[thread];
        while (std::getline(status, line)) {
            if (line.starts_with("Name:"))
                count.name = line.substr(line.find_first_not_of(" \t", 5));
            if (line.starts_with("voluntary_ctxt_switches:"))
                count.wakeUps = std::atol(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
        }
    }
    return counts;
}

// The song, `ticks` long, in the song store.
inline bool buildEighthsSong(std::uint32_t ticks) {
    const std::uint32_t perTrack = ticks / kEighthsSpacing;
    for (int t = 0; t < kEighthsTracks; ++t) {
        store::Track& track = store::trackTable.tracks[static_cast<std::size_t>(t)];
        store::Event* e = store::allocateEventList(track.events, perTrack);
        if (e == nullptr) return false;
        for (std::uint32_t j = 0; j < perTrack; ++j, ++e) {
            e->time = j * kEighthsSpacing +
                      static_cast<std::uint32_t>(t) * kEighthsSpacing / kEighthsTracks;
            e->status = static_cast<std::uint8_t>(0x90 | (t % 16));
            e->data1 = static_cast<std::uint8_t>(40 + (t * 3 + j) % 40);
            e->data2 = 80;
            e->duration = kEighthsSpacing / 2;
        }
        track.flags = 0;
    }
    store::computeSongEnd();
    time::setTempoInForce(0, 120, false);
    return true;
}

}  // namespace tram::bench
