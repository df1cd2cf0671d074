// The MIDI file holds what Play sends: a seeded song with loops, offsets, transpositions,
// forced channels, muted and archived tracks is played through the engine on the virtual
// interface, and every channel message it sends, at its tick, must be in the exported file
// at the same tick, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "midi/play_fixture.h"
#include "workfile/smf_reader.h"
#include "workfile/smf_writer.h"

namespace tram::midi {
namespace {

using Message = std::tuple<std::uint32_t, std::vector<std::uint8_t>>;

void buildSong(unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int track : {0, 3, 8, 9, 17, 40, 41}) {
        store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(track)];
        const auto count = static_cast<std::uint32_t>(pick(1, 40));
        store::Event* e = store::allocateEventList(t.events, count);
        ASSERT_NE(e, nullptr);
        store::Tick at = static_cast<store::Tick>(pick(0, 100));
        for (std::uint32_t i = 0; i < count; ++i, at += static_cast<store::Tick>(pick(0, 90))) {
            static constexpr std::uint8_t kKinds[] = {0x90, 0x90, 0x90, 0xB0, 0xC0, 0xE0, 0xD0};
            e[i].time = at;
            e[i].status = static_cast<std::uint8_t>(kKinds[pick(0, 6)] | pick(0, 15));
            e[i].data1 = static_cast<std::uint8_t>(pick(0, 127));
            e[i].data2 = static_cast<std::uint8_t>(pick(0, 127));
            e[i].duration = static_cast<std::uint16_t>(pick(0, 300));
        }
        t.flags = static_cast<std::uint8_t>(pick(0, 3) == 0 ? store::kTrackLoop : 0);
        if (track == 9) t.flags = store::kTrackMuted;
        if (track == 41) t.flags = store::kTrackArchived;
        t.offset = static_cast<std::int16_t>(pick(-40, 200));
        t.keyPlus = static_cast<std::int8_t>(pick(-30, 30));
        t.velPlus = static_cast<std::int8_t>(pick(-60, 60));
        t.channel = static_cast<std::int8_t>(pick(-1, 15));
    }
    store::computeSongEnd();
}

// Every channel message of the file with its tick; running status already expanded.
std::vector<Message> fileMessages(const std::vector<std::uint8_t>& bytes) {
    std::vector<Message> out;
    const workfile::SmfParse parsed = workfile::parseSmf(bytes);
    EXPECT_TRUE(parsed.ok);
    for (const workfile::SmfTrack& t : parsed.file.tracks)
        for (const workfile::SmfEvent& e : t.events) {
            if (e.status >= 0xF0) continue;
            std::vector<std::uint8_t> m{e.status, e.data1};
            if ((e.status >> 4) != 0xC && (e.status >> 4) != 0xD) m.push_back(e.data2);
            out.emplace_back(static_cast<std::uint32_t>(e.time), m);
        }
    return out;
}

class SmfExportPlay : public test::PlayTest {};

TEST_F(SmfExportPlay, TheFileHoldsWhatPlaySends) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SetUp();
        buildSong(seed);
        std::vector<Message> played;
        ASSERT_TRUE(startPlayback(false));
        playToEnd(40000);
        ASSERT_TRUE(mpu::allEnded()) << seed;
        for (const test::Sent& s : channelMessages()) played.emplace_back(s.tick, s.bytes);
        std::vector<Message> written = fileMessages(workfile::exportSmf().bytes);
        ASSERT_FALSE(played.empty());
        // Tracks share interface tracks on Play and not in the file: compare tick by tick.
        std::sort(played.begin(), played.end());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, played) << "seed " << seed;
        TearDown();
    }
    SetUp();
}

}  // namespace
}  // namespace tram::midi
