// The MIDI file writer: the exact bytes of a small song, and the song as Play sends it
// (Key+, Vel+, forced channel, offsets, loops unrolled; muted and archived tracks left out).
#include "workfile/smf_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/play_fixture.h"
#include "support/test_state.h"
#include "sysx/sysx_banks.h"
#include "time/pitch_names.h"
#include "time/region_memory.h"
#include "workfile/smf_bytes.h"
#include "workfile/smf_reader.h"

namespace tram::workfile {
namespace {

using test::Bytes;
using Lines = std::vector<std::string>;

using midi::test::setTrack;

// The channel messages of a file track as "time hex-bytes", status always shown.
Lines channelLines(const SmfTrack& track) {
    Lines lines;
    for (const SmfEvent& e : track.events) {
        if (e.status >= 0xF0) continue;
        char text[48];
        const bool two = (e.status >> 4) != 0xC && (e.status >> 4) != 0xD;
        if (two)
            std::snprintf(text, sizeof text, "%llu %02x %02x %02x",
                          static_cast<unsigned long long>(e.time), e.status, e.data1, e.data2);
        else
            std::snprintf(text, sizeof text, "%llu %02x %02x",
                          static_cast<unsigned long long>(e.time), e.status, e.data1);
        lines.emplace_back(text);
    }
    return lines;
}

class SmfWriter : public test::StateTest {};

TEST_F(SmfWriter, SmallSongByteForByte) {
    setTrack(0, {{0, 0xC0, 5, 0}, {0, 0x90, 60, 100, 120}, {240, 0x90, 62, 80, 0}});
    ASSERT_TRUE(store::setTrackName(0, "Bass"));
    const SmfExport out = exportSmf();
    const Bytes expected = {
        'M',
        'T',
        'h',
        'd',
        0,
        0,
        0,
        6,
        0,
        1,
        0,
        2,
        0,
        120,
        // The conductor: key C, 4/4 (24 clocks a beat, 8 thirty-seconds a quarter), tempo
        // 100 (600,000 us a quarter), end.
        'M',
        'T',
        'r',
        'k',
        0,
        0,
        0,
        25,
        0x00,
        0xFF,
        0x59,
        0x02,
        0x00,
        0x00,
        0x00,
        0xFF,
        0x58,
        0x04,
        0x04,
        0x02,
        0x18,
        0x08,
        0x00,
        0xFF,
        0x51,
        0x03,
        0x09,
        0x27,
        0xC0,
        0x00,
        0xFF,
        0x2F,
        0x00,
        // The track: its name, then running status across the notes and their note-offs.
        'M',
        'T',
        'r',
        'k',
        0,
        0,
        0,
        28,
        0x00,
        0xFF,
        0x03,
        0x04,
        'B',
        'a',
        's',
        's',
        0x00,
        0xC0,
        0x05,
        0x00,
        0x90,
        0x3C,
        0x64,
        0x78,
        0x3C,
        0x00,
        0x78,
        0x3E,
        0x50,
        0x01,
        0x3E,
        0x00,  // a note of length 0 sounds for one tick
        0x00,
        0xFF,
        0x2F,
        0x00,
    };
    EXPECT_EQ(out.bytes, expected);
    EXPECT_EQ(out.tracks, 1);
    EXPECT_EQ(out.notes, 2u);
    EXPECT_TRUE(out.notices.empty());
}

TEST_F(SmfWriter, TracksAreWrittenAsPlaySendsThem) {
    // Key+ 24 on key 120 folds to 108, Vel+ clamps at 127, channel 4 forced, 5 ticks later.
    setTrack(0, {{0, 0x90, 120, 120, 10}, {20, 0xB0, 7, 90}});
    store::Track& shifted = store::trackTable.tracks[0];
    shifted.keyPlus = 24;
    shifted.velPlus = 20;
    shifted.channel = 3;
    shifted.offset = 5;
    // A loop of one measure while a pass starts before the song end (tick 1000).
    setTrack(1, {{0, 0x91, 60, 64, 60}}, store::kTrackLoop);
    setTrack(2, {{1000, 0x92, 40, 30, 5}});
    setTrack(3, {{0, 0x93, 1, 1, 1}}, store::kTrackMuted);
    setTrack(4, {{0, 0x94, 1, 1, 1}}, store::kTrackArchived);
    // What a negative offset puts before tick 0 is not played.
    setTrack(5, {{5, 0xC5, 9, 0}, {20, 0xC5, 10, 0}});
    store::trackTable.tracks[5].offset = -10;

    const SmfExport out = exportSmf();
    EXPECT_EQ(out.tracks, 4);
    EXPECT_EQ(out.leftOut, 2);
    EXPECT_EQ(out.notices, (Lines{"2 muted or archived tracks were left out"}));
    const SmfParse parsed = parseSmf(out.bytes);
    ASSERT_TRUE(parsed.ok);
    EXPECT_FALSE(parsed.file.isDamaged);
    EXPECT_EQ(parsed.file.division, 120);
    ASSERT_EQ(parsed.file.tracks.size(), 5u);
    EXPECT_EQ(channelLines(parsed.file.tracks[1]),
              (Lines{"5 93 6c 7f", "15 93 6c 00", "25 b3 07 5a"}));
    EXPECT_EQ(channelLines(parsed.file.tracks[2]),
              (Lines{"0 91 3c 40", "60 91 3c 00", "480 91 3c 40", "540 91 3c 00", "960 91 3c 40",
                     "1020 91 3c 00"}));
    EXPECT_EQ(channelLines(parsed.file.tracks[3]), (Lines{"1000 92 28 1e", "1005 92 28 00"}));
    EXPECT_EQ(channelLines(parsed.file.tracks[4]), (Lines{"10 c5 0a"}));
}

TEST_F(SmfWriter, NamesKeyMarkersAndBanksGoAlong) {
    time::setKeySignature(10);  // Bb: two flats
    ASSERT_TRUE(time::setRegionName(3, "Bridge"));
    time::regionMemory.slots[3].from = 960;
    const Bytes bank = {0xF0, 0x41, 0x10, 0xF7, 0xF0, 0x43, 0xF7};
    ASSERT_TRUE(sysx::setBankData(7, bank));
    setTrack(0, {{480, 0xF0, 7, 0}});
    const SmfParse parsed = parseSmf(exportSmf().bytes);
    ASSERT_TRUE(parsed.ok);
    const SmfTrack& conductor = parsed.file.tracks[0];
    auto meta = [&](std::uint8_t type) -> const SmfEvent* {
        for (const SmfEvent& e : conductor.events)
            if (e.status == 0xFF && e.metaType == type) return &e;
        return nullptr;
    };
    ASSERT_NE(meta(0x59), nullptr);
    EXPECT_EQ(meta(0x59)->data, (Bytes{0xFE, 0x00}));
    ASSERT_NE(meta(0x06), nullptr);
    EXPECT_EQ(meta(0x06)->time, 960u);
    EXPECT_EQ(std::string(meta(0x06)->data.begin(), meta(0x06)->data.end()), "Bridge");
    // Each message of the bank as one exclusive event at the placeholder's time.
    const SmfTrack& track = parsed.file.tracks[1];
    ASSERT_EQ(track.events.size(), 2u);
    EXPECT_EQ(track.events[0].status, 0xF0);
    EXPECT_EQ(track.events[0].time, 480u);
    EXPECT_EQ(track.events[0].data, (Bytes{0x41, 0x10, 0xF7}));
    EXPECT_EQ(track.events[1].data, (Bytes{0x43, 0xF7}));
}

}  // namespace
}  // namespace tram::workfile
