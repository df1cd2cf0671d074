// Builds songs in memory through the modules' own setters, for round trips:
// a seeded random song touches every field a work file carries.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "store/song_settings.h"
#include "store/track_table.h"
#include "sysx/comments.h"
#include "sysx/sysx_banks.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/pitch_names.h"
#include "time/region_memory.h"
#include "time/smpte.h"
#include "time/tempo_map.h"

namespace tram::test {

// Draws a length from 1 to `most`, so `most` must be at least 1, then fills it from 'A' to 'z'.
// That range takes in the six signs between 'Z' and 'a' but no zero byte or line feed, so a name
// is not cut at a zero when it is read back.
inline std::string randomName(std::mt19937& rng, std::size_t most) {
    std::string s(std::uniform_int_distribution<std::size_t>(1, most)(rng), ' ');
    for (char& c : s) c = static_cast<char>(std::uniform_int_distribution<int>('A', 'z')(rng));
    return s;
}

// Events in time order (equal times allowed), for track `track`.
inline void fillTrack(int track, std::mt19937& rng, std::uint32_t count) {
    store::EventList& list = store::trackTable.tracks[static_cast<std::size_t>(track)].events;
    store::Event* e = store::allocateEventList(list, count);
    std::uint32_t t = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Steps of 0 to 200 let neighbours share a time but never go back, so the reader's sort
        // has nothing to move.
        t += std::uniform_int_distribution<std::uint32_t>(0, 200)(rng);
        e[i].time = t;
        e[i].status = 0x90u | (i % 16);
        e[i].data1 = static_cast<std::uint8_t>(rng() % 128);
        e[i].data2 = static_cast<std::uint8_t>(rng() % 128);
        e[i].duration = static_cast<std::uint16_t>(rng());
    }
}

// One seed gives one song within a build, but perhaps another under a different compiler: the
// standard fixes neither the order in which the `pick` arguments of a call are evaluated nor the
// algorithm of the distributions.
inline void buildRandomSong(unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](std::uint32_t lo, std::uint32_t hi) {
        return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
    };
    // The same track can be drawn twice; the later draw then overwrites the channel, shifts, port,
    // flags and offset.
    for (int i = 0; i < 12; ++i) {
        int track = static_cast<int>(pick(0, 255));
        store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(track)];
        if (pick(0, 1) != 0) store::setTrackName(track, randomName(rng, 15));
        if (pick(0, 1) != 0) store::setTrackName2(track, randomName(rng, 15));
        if (pick(0, 2) != 0) fillTrack(track, rng, pick(1, 300));
        t.channel = static_cast<std::int8_t>(pick(0, 16)) - 1;
        t.keyPlus = static_cast<std::int8_t>(pick(0, 48)) - 24;
        t.velPlus = static_cast<std::int8_t>(pick(0, 100)) - 50;
        t.port = static_cast<std::uint8_t>(pick(0, 15));
        t.flags = static_cast<std::uint8_t>(pick(0, 0x1F));
        t.offset = static_cast<std::int16_t>(pick(0, 2000)) - 1000;
    }
    // The loop writes the flags straight into the tracks, so the count is taken once after the
    // last of them.
    store::countSelected();
    for (int i = 0; i < 4; ++i)
        time::insertTempoChange(pick(1, 20000), static_cast<int>(pick(8, 250)), false);
    // The last argument is a power of two, so 0 to 5 gives beats from whole notes to
    // thirty-seconds.
    for (int i = 0; i < 3; ++i)
        time::setMeterAtMeasure(static_cast<std::uint16_t>(pick(2, 60)),
                                static_cast<std::uint8_t>(pick(1, 99)),
                                static_cast<std::uint8_t>(pick(0, 5)));
    for (int i = 0; i < 5; ++i) {
        int bank = static_cast<int>(pick(0, 63));
        std::vector<std::uint8_t> data(pick(2, 40));
        for (auto& b : data) b = static_cast<std::uint8_t>(pick(0, 0x7F));
        // A length of at least 2 keeps the opening 0xF0 and the closing 0xF7 on separate bytes,
        // and the filler stays below 0x80, so each bank holds one whole exclusive message.
        data.front() = 0xF0;
        data.back() = 0xF7;
        sysx::setBankData(bank, data);
        if (pick(0, 1) != 0) sysx::setBankName(bank, randomName(rng, 25));
        sysx::setAuto(bank, pick(0, 1) != 0);
    }
    // Filling each third slot leaves unused ones in between, so both kinds go through the file.
    for (int slot = 0; slot < time::kRegionSlotCount; slot += 3) {
        std::array<std::uint8_t, time::kSelectionBytes> selection{};
        for (auto& b : selection) b = static_cast<std::uint8_t>(rng());
        time::setRegionSlot(slot, randomName(rng, 35), pick(0, 5000), pick(5000, 9000), selection);
    }
    std::string comment = "first line\n" + randomName(rng, 60) + "\n";
    sysx::setCommentsText(
        std::span(reinterpret_cast<const std::uint8_t*>(comment.data()), comment.size()));
    store::trackTable.now = pick(0, 10000);
    // Thru is at least 2000 and From at most 2000, so the range is never reversed.
    time::setThru(pick(2000, 4000));
    time::setFrom(pick(0, 2000));
    time::setKeySignature(static_cast<int>(pick(0, 11)));
    time::setFrameRate(25);
    time::setSmpteOffset(pick(0, 90000));
    // These differ from a new song's index 1 and offsets 32, 64, 128, so values lost on the way
    // would show.
    store::trackTable.tempoOffsetIndex = 2;
    store::trackTable.tempoOffsets = {10, 70, 200};
    store::trackTable.shuttleFlags = store::kShuttleRewind | store::kShuttleRestart;
    store::trackTable.shuttleRewindTime = pick(0, 1000);
    store::trackTable.shuttleStopTime = pick(1000, 9000);
    store::SongSettingsState& s = store::songSettings;
    s.clockSource = 2;
    s.autoSaveMinutes = 7;
    s.locateDelay = 333;
    s.zeroControllers = 1;
    s.sendSongPosition = 0;
    s.countIn = 4;
    s.recordChannels = 0x0F0F;
    s.midiThru = 0;
    s.recordFilter = 0x5A;
    s.useChannelTable = 1;
    s.channelTable[3] = 200;
    s.punchEnabled = 1;
    s.punchIn = 480;
    s.punchOut = 960;
}

}  // namespace tram::test
