// The 89-byte settings chunk: its layout table and the codec, against bytes
// written by hand.
#include "workfile/settings_chunk.h"

#include <gtest/gtest.h>

#include "workfile/file_bytes.h"

namespace tram::workfile {
namespace {

// Checks the settings chunk from two sides: the layout table must tile the chunk without gaps, and
// the codec must turn hand-written bytes into fields and back into the same bytes. The last test
// covers the rule that decides whether the tempo offsets of a chunk count.
TEST(SettingsChunk, LayoutCoversEveryByteOnceInOrder) {
    std::size_t next = 0;
    for (const SettingsField& f : songSettingsLayout()) {
        EXPECT_EQ(f.offset, next) << f.name;
        // A gap or an overlap shows up as a mismatch at the following field, whose name is
        // printed.
        next = f.offset + f.size;
    }
    EXPECT_EQ(next, kSongSettingsSize);
}

TEST(SettingsChunk, DecodesEachFieldFromItsOffset) {
    test::FileBytes s;
    // The first value has four different bytes, so a wrong byte order cannot pass.
    s.u32(0x11223344).u32(480).u32(960).u8(5);         // Now, From, Thru, key
    s.u8(2).u8(15).u16(1000).u8(1).u8(0).u8(1).u8(1);  // clock .. search-back
    s.u8(1).u32(7680).u8(1).u32(240);                  // shuttle stop + Y, rewind + X
    s.u8(1).u8(0).u8(1).u8(16).u16(0x8001).u8(0);      // metronome, count-in, channels, thru
    s.u16(0x00DB).u8(1);                               // filter, table on
    // Runs from 255 down to 240, so each entry is distinct and needs all eight bits.
    for (int c = 0; c < 16; ++c) s.u8(255 - c);
    s.u8(1).u8(2).u8(10).u8(20).u8(30).zeros(2);  // restart, offsets
    s.u8(1).u32(100).u32(200).u32(99999).zeros(12);
    ASSERT_EQ(s.bytes.size(), kSongSettingsSize);

    // A span of fixed extent requires exactly 89 bytes behind the pointer, which the assertion
    // above makes certain.
    SongSettingsChunk v = decodeSongSettings(std::span<const std::uint8_t, 89>(s.bytes.data(), 89));
    EXPECT_EQ(v.now, 0x11223344u);
    EXPECT_EQ(v.thru, 960u);
    EXPECT_EQ(v.keySignature, 5u);
    EXPECT_EQ(v.autoSaveMinutes, 15u);
    EXPECT_EQ(v.locateDelay, 1000u);
    EXPECT_EQ(v.autoShuttleStopTime, 7680u);
    EXPECT_EQ(v.autoShuttleRewindTime, 240u);
    EXPECT_EQ(v.countIn, 16u);
    EXPECT_EQ(v.recordChannels, 0x8001u);
    EXPECT_EQ(v.recordFilter, 0xDBu);
    EXPECT_EQ(v.channelTable[0], 255);
    EXPECT_EQ(v.channelTable[15], 240);
    EXPECT_EQ(v.autoShuttleRestart, 1u);
    EXPECT_EQ(v.tempoOffsetNumber, 2u);
    EXPECT_EQ(v.tempoOffset3, 30u);
    EXPECT_EQ(v.punchOut, 200u);
    EXPECT_EQ(v.songEnd, 99999u);

    // Encoding the result must restore the input, which also covers the fields not checked one by
    // one above.
    auto again = encodeSongSettings(v);
    EXPECT_EQ(std::vector<std::uint8_t>(again.begin(), again.end()), s.bytes);
}

// A chunk with all offsets zero is treated as having none; a single nonzero byte, here 64, is
// enough.
TEST(SettingsChunk, TempoOffsetsCountOnlyWhenOneByteIsSet) {
    SongSettingsChunk v;
    EXPECT_FALSE(hasTempoOffsets(v));
    v.tempoOffset2 = 64;
    EXPECT_TRUE(hasTempoOffsets(v));
}

}  // namespace
}  // namespace tram::workfile
