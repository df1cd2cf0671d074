// Reading work files: round trips, the reader's refusals and repairs, and the
// state a failed load leaves behind.
#include "workfile/work_file_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/state_reset.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "support/test_state.h"
#include "sysx/comments.h"
#include "sysx/sysx_banks.h"
#include "time/meter_map.h"
#include "time/region_memory.h"
#include "time/smpte.h"
#include "time/tempo_map.h"
#include "workfile/byte_stream.h"
#include "workfile/file_bytes.h"
#include "workfile/load_song.h"
#include "workfile/song_builder.h"
#include "workfile/song_clear.h"
#include "workfile/work_file_dump.h"
#include "workfile/work_file_writer.h"

namespace tram::workfile {
namespace {

using test::FileBytes;

class WorkFileReader : public test::StateTest {};

// Goes straight to readSong, which replaces the global song; the tests then look at the store. The
// source only has to live for this call.
LoadOutcome read(const std::vector<std::uint8_t>& bytes) {
    SpanSource source(bytes);
    return readSong(source);
}

// Dumps the given bytes, not the song in memory. The check is an EXPECT because an ASSERT cannot
// be used in a function that returns a value.
std::string dumpOf(const std::vector<std::uint8_t>& bytes) {
    SpanSource source(bytes);
    DumpResult dump = dumpWorkFile(source);
    EXPECT_EQ(dump.code, LoadCode::Loaded);
    return dump.text;
}

// Returns the whole chunk, with its id and length, so callers append it with raw() and not
// chunk(). The number is 16 bits wide, which lets a test name a track past the last one, such as
// 300.
FileBytes trackChunk(int track, std::string_view name) {
    FileBytes f;
    return f.chunk(1, FileBytes{}.u16(track).text(name).text("").u8(0xFF).u8(0).u8(0).u8(0).u8(0));
}

// A song that a failed load must not leave behind.
void putOldSong() {
    // A fixed seed makes the five events the same each time. The function returns void because
    // ASSERT_TRUE needs that; if it fails, only this helper is left and the calling test goes on.
    std::mt19937 rng(1);
    ASSERT_TRUE(store::setTrackName(7, "old"));
    test::fillTrack(7, rng, 5);
}

// Empty means that no track has events or a name and that both maps are down to one entry, since
// they keep one even in a new song. Banks, comments and settings are not looked at here.
bool isSongEmpty() {
    for (const store::Track& t : store::trackTable.tracks)
        if (t.events.count != 0 || t.name != store::kNoHandle) return false;
    return time::tempoCount() == 1 && time::meterCount() == 1;
}

TEST_F(WorkFileReader, RandomSongsRoundTripToTheSameBytes) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        resetAllState();
        test::buildRandomSong(seed);
        auto written = songBytes();
        // Without this reset, a field the reader skipped could still hold the built value and the
        // comparison would pass.
        resetAllState();
        ASSERT_EQ(read(written).code, LoadCode::Loaded) << seed;
        auto rewritten = songBytes();
        // The dumps are compared first because a difference in text shows which chunk went wrong;
        // the bytes then settle that nothing at all changed.
        EXPECT_EQ(dumpOf(rewritten), dumpOf(written)) << seed;
        EXPECT_EQ(rewritten, written) << seed;
    }
}

TEST_F(WorkFileReader, UnknownChunkIsSkippedByItsLength) {
    FileBytes f;
    // Id 12 is not one the reader knows. If it skipped one byte too many or too few of the five,
    // the track chunk after it would be misread and "After" would not arrive.
    f.header().chunk(12, FileBytes{}.raw({1, 2, 3, 4, 5})).raw(trackChunk(3, "After").bytes).end();
    ASSERT_EQ(read(f.bytes).code, LoadCode::Loaded);
    EXPECT_EQ(store::nameText(store::trackTable.tracks[3].name), "After");
}

TEST_F(WorkFileReader, EventsAreTakenFieldByField) {
    FileBytes events = FileBytes{}.u16(4).u16(2);
    // The time needs three bytes and each has its own value, so swapped bytes would show.
    test::event(events, 0x012345, 0x93, 60, 100, 480);
    test::event(events, 0x012346, 0xF0, 5, 0, 0);
    FileBytes f;
    f.header().chunk(2, events).end();
    ASSERT_EQ(read(f.bytes).code, LoadCode::Loaded);
    const store::EventList& list = store::trackTable.tracks[4].events;
    ASSERT_EQ(list.count, 2);
    const store::Event* e = store::eventAddress(list);
    EXPECT_EQ(e[0].time, 0x012345u);
    EXPECT_EQ(e[0].status, 0x93u);
    EXPECT_EQ(e[0].data1, 60);
    EXPECT_EQ(e[0].data2, 100);
    EXPECT_EQ(e[0].duration, 480);
    EXPECT_EQ(e[1].status, 0xF0u);
    // The song end is the latest start time, with durations left out: the first note would sound
    // until 0x012345 + 480 = 0x012525, which is later than the 0x012346 expected here.
    EXPECT_EQ(store::trackTable.songEnd, 0x012346u);
}

struct BadHeaderCase {
    const char* label;
    std::vector<std::uint8_t> bytes;
};

TEST_F(WorkFileReader, OtherFormatsLeaveTheSongAsItWas) {
    // A good header is eight letters, 0x1A and two version bytes, 11 bytes in all. The first three
    // cases each spoil one part of it and the last two are too short to hold it.
    const BadHeaderCase cases[] = {
        {"first byte 18", {18, 'R', 'A', 'M', 'B', 'E', 'L', 'O', 0x1A, 0, 2, 0xFF}},
        {"no 0x1A after the letters", {'T', 'R', 'A', 'M', 'B', 'E', 'L', 'O', 0x1B, 0, 2, 0xFF}},
        {"version 0", {'T', 'R', 'A', 'M', 'B', 'E', 'L', 'O', 0x1A, 0, 0, 0xFF}},
        {"shorter than the header", {'T', 'R', 'A', 'M', 'B'}},
        {"empty", {}},
    };
    // Put in once for all cases, so the song must survive each refusal in turn. The reader
    // therefore has to check the header before it clears anything.
    putOldSong();
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.bytes).code, LoadCode::NotThisFormat) << c.label;
        SpanSource source(c.bytes);
        LoadOutcome outcome = loadSong(source, "");
        EXPECT_EQ(outcome.code, LoadCode::NotThisFormat) << c.label;
        EXPECT_EQ(loadFailureMessage(outcome).main, "Not a Trambelo work file");
        EXPECT_EQ(loadFailureMessage(outcome).detail, "Nothing loaded");
        EXPECT_EQ(store::nameText(store::trackTable.tracks[7].name), "old") << c.label;
        EXPECT_EQ(store::trackTable.tracks[7].events.count, 5) << c.label;
    }
}

TEST_F(WorkFileReader, FileCutShortInsideEventsLeavesAnEmptySong) {
    test::buildRandomSong(9);
    // The built song is still in memory during the read, so the checks at the end show that the
    // failed load cleared all of this too.
    store::setTrackName(200, "present");
    auto bytes = songBytes();
    // Cut in the middle of the first events chunk that holds events.
    SpanSource probe(bytes);
    std::string dump = dumpWorkFile(probe).text;
    ASSERT_NE(dump.find(" events length "), std::string::npos);
    std::size_t cut = 0;
    // Walks the chunks from the end of the 11-byte header. Each starts with an id byte and a
    // four-byte length, low byte first, so the next chunk lies 5 + length further on.
    for (std::size_t at = 11; at + 5 < bytes.size();) {
        std::uint8_t id = bytes[at];
        // The top byte is cast before the shift because a value of 128 or more, shifted by 24,
        // does not fit a signed int.
        std::uint32_t length = bytes[at + 1] | (bytes[at + 2] << 8) | (bytes[at + 3] << 16) |
                               (static_cast<std::uint32_t>(bytes[at + 4]) << 24);
        // A length of 4 is just the track number and a count of zero. With two events the length
        // is 4 + 2 * 8 = 20, and the cut keeps 10 bytes of the body, which ends inside the first
        // event.
        if (id == 2 && length > 4) {
            cut = at + 5 + length / 2;
            break;
        }
        at += 5 + length;
    }
    ASSERT_GT(cut, 0u);
    bytes.resize(cut);
    LoadOutcome outcome = read(bytes);
    EXPECT_EQ(outcome.code, LoadCode::EndOfFile);
    EXPECT_EQ(loadFailureMessage(outcome).main, "Cannot load");
    EXPECT_EQ(loadFailureMessage(outcome).detail, "Unexpected end-of-file");
    EXPECT_TRUE(isSongEmpty());
    // Empty comments still hold a line feed and a zero, hence 2.
    EXPECT_EQ(sysx::commentsLength(), 2);
    EXPECT_EQ(store::songSettings.locateDelay, 0);
    EXPECT_EQ(time::regionName(0), "");
    // No handles in use means that the names and events read before the cut were given back, as
    // well as those of the song that was there before.
    EXPECT_EQ(store::handlesInUse(), 0);
}

TEST_F(WorkFileReader, CountsRunningPastTheEndAreEndOfFile) {
    // The chunk lengths of the first four match the bytes present; it is the count inside that
    // asks for more. Bank 1, for instance, claims 900 data bytes and the file stops after the five
    // bytes before them.
    const FileBytes cases[] = {
        FileBytes{}.header().u8(2).u32(4).u16(0).u16(60000),           // events
        FileBytes{}.header().u8(4).u32(2).u16(5000),                   // tempo map
        FileBytes{}.header().u8(8).u32(2).u16(40000),                  // comments
        FileBytes{}.header().u8(6).u32(5).u8(1).u16(900).u8(0).u8(0),  // bank data
        FileBytes{}.header().u8(12).u32(1000),                         // unknown chunk
        FileBytes{}.header(),                                          // no end marker
    };
    for (const auto& f : cases) EXPECT_EQ(read(f.bytes).code, LoadCode::EndOfFile);
}

TEST_F(WorkFileReader, RefusedNumbersAreSkippedWithoutEffect) {
    FileBytes f;
    f.header();
    // Bank 70, slot 12, tracks 300 and 256 and number 999 are out of range. Their bodies must
    // still be read past, or the last track chunk would not be found.
    f.chunk(6, FileBytes{}.u8(70).u16(2).u8(1).text("bank").raw({0xF0, 0xF7}));
    f.chunk(7, FileBytes{}.u8(12).text("slot").u32(1).u32(2).zeros(32));
    f.raw(trackChunk(300, "too high").bytes);
    f.chunk(2, FileBytes{}.u16(256).u16(1).zeros(8));
    f.chunk(9, FileBytes{}.u16(999).u16(5));
    f.raw(trackChunk(1, "kept").bytes).end();
    int handlesBefore = store::handlesInUse();
    ASSERT_EQ(read(f.bytes).code, LoadCode::Loaded);
    EXPECT_EQ(store::nameText(store::trackTable.tracks[1].name), "kept");
    // The one new handle is the name "kept"; a refused chunk that stored its name or events would
    // raise the count. The comparison relies on the song being empty before the read.
    EXPECT_EQ(store::handlesInUse(), handlesBefore + 1);
    // Looking at each bank also catches a number wrapped into range, such as 70 becoming 6.
    for (int bank = 0; bank < sysx::kBankCount; ++bank) EXPECT_FALSE(sysx::isBankInUse(bank));
}

TEST_F(WorkFileReader, LongNamesAreCutTo79Characters) {
    std::string longName(200, 'n');
    FileBytes f;
    // The 121 characters that are dropped must still be consumed, otherwise the reader would take
    // them for the rest of the chunk.
    f.header().raw(trackChunk(0, longName).bytes).end();
    ASSERT_EQ(read(f.bytes).code, LoadCode::Loaded);
    EXPECT_EQ(store::nameText(store::trackTable.tracks[0].name), std::string(79, 'n'));
}

TEST_F(WorkFileReader, NamesEndAtTheirFirstZeroByte) {
    FileBytes f;
    // The explicit lengths are needed: a std::string made from the literal alone would stop at the
    // zero byte, and the file would never contain what follows it.
    f.header().raw(trackChunk(2, std::string("Bass\0junk", 9)).bytes);
    f.chunk(6, FileBytes{}.u8(1).u16(0).u8(0).text(std::string("\0hidden", 7)));
    f.end();
    ASSERT_EQ(read(f.bytes).code, LoadCode::Loaded);
    EXPECT_EQ(store::nameText(store::trackTable.tracks[2].name), "Bass");
    // Cut at its first byte, the name is empty, and with no data either the bank counts as unused.
    EXPECT_FALSE(sysx::isBankInUse(1));
}

TEST_F(WorkFileReader, MapsWithoutEntriesStayValid) {
    FileBytes f;
    // A count of zero must not leave a map without entries; the new song's tempo of 100 and its 4
    // beats stay in place.
    f.header().chunk(4, FileBytes{}.u16(0)).chunk(5, FileBytes{}.u16(0)).end();
    ASSERT_EQ(read(f.bytes).code, LoadCode::Loaded);
    EXPECT_EQ(time::tempoCount(), 1u);
    EXPECT_EQ(time::tempoEntry(0).tempo, 100);
    EXPECT_EQ(time::meterCount(), 1u);
    EXPECT_EQ(time::meterEntry(0).numerator, 4);
}

TEST_F(WorkFileReader, RepeatedChunksReplaceWithoutLeaking) {
    // Builds a file with the same six chunks `copies` times over. Only the event time changes, 10
    // + i, which tells the copies apart.
    auto body = [](int copies) {
        FileBytes f;
        f.header();
        for (int i = 0; i < copies; ++i) {
            f.raw(trackChunk(1, "name").bytes);
            FileBytes events = FileBytes{}.u16(1).u16(1);
            test::event(events, 10 + i, 0x90, 60, 64, 10);
            f.chunk(2, events);
            f.chunk(6, FileBytes{}.u8(1).u16(2).u8(0).text("bank").raw({0xF0, 0xF7}));
            f.chunk(7, FileBytes{}.u8(1).text("slot").u32(0).u32(0).zeros(32));
            f.chunk(8, FileBytes{}.u16(3).raw({'a', '\n', 0}));
            f.chunk(4, FileBytes{}.u16(1).u32(0).u32(0).u16(120).zeros(8));
        }
        return f.end();
    };
    // One copy gives the number of handles a song like this needs. Three copies must end with the
    // same number, so each repeat has to free the name, events or data it replaces.
    ASSERT_EQ(read(body(1).bytes).code, LoadCode::Loaded);
    int once = store::handlesInUse();
    ASSERT_EQ(read(body(3).bytes).code, LoadCode::Loaded);
    EXPECT_EQ(store::handlesInUse(), once);
    // Of the times 10, 11 and 12 the last is left: a later chunk replaces the track's events and
    // does not add to them.
    EXPECT_EQ(store::eventAddress(store::trackTable.tracks[1].events)[0].time, 12u);
}

// `stored` is what the chunk holds and `held` is what the song has after the load.
struct CommentCase {
    const char* label;
    std::vector<std::uint8_t> stored;
    std::vector<std::uint8_t> held;
};

TEST_F(WorkFileReader, CommentsGetTheirFinalLineFeedAndZero) {
    // The line feed goes in before the zero, so {'a', 0} becomes {'a', '\n', 0}; text that already
    // ends in both is left alone.
    const CommentCase cases[] = {
        {"nothing", {}, {'\n', 0}},
        {"text alone", {'a', 'b'}, {'a', 'b', '\n', 0}},
        {"line feed, no zero", {'a', '\n'}, {'a', '\n', 0}},
        {"zero, no line feed", {'a', 0}, {'a', '\n', 0}},
        {"whole", {'a', '\n', 'b', '\n', 0}, {'a', '\n', 'b', '\n', 0}},
    };
    for (const auto& c : cases) {
        FileBytes f;
        f.header()
            .chunk(8, FileBytes{}.u16(static_cast<std::uint32_t>(c.stored.size())).raw(c.stored))
            .end();
        ASSERT_EQ(read(f.bytes).code, LoadCode::Loaded) << c.label;
        auto text = sysx::commentsBytes();
        EXPECT_EQ(std::vector<std::uint8_t>(text.begin(), text.end()), c.held) << c.label;
    }
}

TEST_F(WorkFileReader, LongestCommentsAreCappedAtTheLengthWord) {
    std::vector<std::uint8_t> text(65535, 'x');
    FileBytes f;
    f.header().chunk(8, FileBytes{}.u16(65535).raw(text)).end();
    ASSERT_EQ(read(f.bytes).code, LoadCode::Loaded);
    auto held = sysx::commentsBytes();
    // The line feed and the zero would make 65537 bytes, more than a 16-bit length can state. The
    // last two characters give way to them, at positions 65533 and 65534.
    ASSERT_EQ(held.size(), 65535u);
    EXPECT_EQ(held[65533], '\n');
    EXPECT_EQ(held[65534], 0);
}

TEST_F(WorkFileReader, TracksOutOfTimeOrderAreSortedStably) {
    FileBytes events = FileBytes{}.u16(0).u16(4);
    test::event(events, 30, 0x90, 1, 0, 0);
    test::event(events, 10, 0x90, 2, 0, 0);
    test::event(events, 10, 0x90, 3, 0, 0);
    test::event(events, 20, 0x90, 4, 0, 0);
    FileBytes f;
    f.header().chunk(2, events).end();
    ASSERT_EQ(read(f.bytes).code, LoadCode::Loaded);
    const store::Event* e = store::eventAddress(store::trackTable.tracks[0].events);
    std::vector<int> order;
    for (int i = 0; i < 4; ++i) order.push_back(e[i].data1);
    // By time the order is 10, 10, 20, 30. Events 2 and 3 share time 10 and keep their order from
    // the file, which an unstable sort would not promise.
    EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 1}));
}

// Builds a settings chunk that is zero but for two fields: the delay is at byte 15, the offset
// number at 15 + 2 + 41 = 58 and the three offsets follow it. The zero runs fix these positions,
// so a change of layout must be made here too.
FileBytes settingsFile(std::uint16_t locateDelay, std::uint8_t offsetNumber,
                       std::array<std::uint8_t, 3> offsets) {
    FileBytes s;
    s.zeros(15).u16(locateDelay).zeros(41).u8(offsetNumber);
    s.raw({offsets[0], offsets[1], offsets[2]}).zeros(27);
    FileBytes f;
    return f.header().chunk(3, s).end();
}

TEST_F(WorkFileReader, SettingsAreStoredAsReadAndCheckedWhereUsed) {
    auto f = settingsFile(5000, 7, {1, 2, 3});
    LoadOutcome outcome = read(f.bytes);
    ASSERT_EQ(outcome.code, LoadCode::Loaded);
    EXPECT_TRUE(outcome.settingsRead);
    EXPECT_EQ(store::songSettings.locateDelay, 5000);
    // The limit of 1000 is applied where the delay is used, not on loading. The stored 5000 and
    // the offset number 7, too high for three offsets, thus go back into a saved file unchanged.
    EXPECT_EQ(store::locateDelayTicks(), 1000);
    EXPECT_EQ(store::trackTable.tempoOffsetIndex, 7);
    SongSettingsChunk written = currentSongSettings();
    EXPECT_EQ(written.locateDelay, 5000u);
    EXPECT_EQ(written.tempoOffsetNumber, 7u);
    EXPECT_EQ(written.tempoOffset3, 3u);
}

TEST_F(WorkFileReader, TheRecordFilterIsPartOfTheSongSettings) {
    store::songSettings.recordFilter = 0xFF;  // every status kind recorded
    const std::vector<std::uint8_t> bytes = songBytes();
    // Clearing brings the filter to 0xDB, so the 0xFF seen after the read can only come from the
    // file.
    clearSong();
    EXPECT_EQ(store::songSettings.recordFilter, 0xDB) << "a new song drops both after-touch kinds";
    ASSERT_EQ(read(bytes).code, LoadCode::Loaded);
    EXPECT_EQ(store::songSettings.recordFilter, 0xFF);
    EXPECT_EQ(currentSongSettings().recordFilter, 0xFFu);
}

TEST_F(WorkFileReader, AllZeroTempoOffsetsKeepTheNewSongOffsets) {
    // These stand for the previous song: after the load the offsets must be those of a new song,
    // neither these nor the zeros in the file.
    store::trackTable.tempoOffsets = {1, 1, 1};
    auto f = settingsFile(0, 0, {0, 0, 0});
    ASSERT_EQ(read(f.bytes).code, LoadCode::Loaded);
    EXPECT_EQ(store::trackTable.tempoOffsetIndex, 1);
    EXPECT_EQ(store::trackTable.tempoOffsets, (std::array<std::uint8_t, 3>{32, 64, 128}));
}

TEST_F(WorkFileReader, SettingsReadOnlyWhenTheFileHasThem) {
    FileBytes f;
    f.header().end();
    LoadOutcome outcome = read(f.bytes);
    EXPECT_EQ(outcome.code, LoadCode::Loaded);
    EXPECT_FALSE(outcome.settingsRead);
}

TEST_F(WorkFileReader, SmpteRateRefusedKeepsTheOldOne) {
    FileBytes f;
    f.header().chunk(11, FileBytes{}.u16(29).u32(1234)).end();
    ASSERT_EQ(read(f.bytes).code, LoadCode::Loaded);
    EXPECT_EQ(time::smpte.fps, 30u);
    // Only the rate of 29 is refused; the offset in the same chunk is still taken.
    EXPECT_EQ(time::smpte.smpteOffset, 1234u);
}

TEST_F(WorkFileReader, NoMemoryForTheEventsLeavesAnEmptySong) {
    // Three full tracks need more than the whole arena.
    FileBytes f;
    f.header();
    for (int track = 0; track < 3; ++track)
        f.chunk(2, FileBytes{}.u16(track).u16(65535).zeros(65535 * 8));
    f.end();
    // Unlike a refused header, running out of memory comes after the old song was cleared, so this
    // song is lost too.
    putOldSong();
    LoadOutcome outcome = read(f.bytes);
    EXPECT_EQ(outcome.code, LoadCode::OutOfMemory);
    EXPECT_EQ(loadFailureMessage(outcome).main, "Not enough memory");
    EXPECT_TRUE(isSongEmpty());
    EXPECT_EQ(store::handlesInUse(), 0);
}

// Reads like a file whose disk fails after `good` bytes.
class FailingDisk final : public ByteSource {
  public:
    FailingDisk(std::vector<std::uint8_t> bytes, std::size_t good)
        : bytes_(std::move(bytes)), good_(good) {}
    // Gives a short count when it reaches `good_` and fails from then on: with `good_` 4 and
    // position 2, a read of 5 returns 2. A read that ends exactly at `good_` still succeeds.
    // `good_` must not exceed the number of bytes, as nothing else stops the copy.
    std::size_t read(std::uint8_t* to, std::size_t n) override {
        if (failed_) return 0;
        std::size_t i = 0;
        for (; i < n; ++i, ++position_) {
            if (position_ >= good_) {
                failed_ = true;
                break;
            }
            to[i] = bytes_[position_];
        }
        return i;
    }
    // Moving past `good_` is allowed, since the failure only comes with a read; moving back does
    // not undo it.
    bool seek(std::uint64_t p) override {
        position_ = p;
        return !failed_;
    }
    std::uint64_t position() const override { return position_; }
    // Reports the full length, so the failure cannot be foreseen from the size.
    std::optional<std::uint64_t> size() const override { return bytes_.size(); }
    StreamStatus status() const override {
        return failed_ ? StreamStatus::Failed : StreamStatus::Good;
    }
    std::string errorText() const override { return "Input/output error"; }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t good_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

TEST_F(WorkFileReader, ReadErrorGivesTheSystemsTextAndAnEmptySong) {
    test::buildRandomSong(5);
    auto bytes = songBytes();
    resetAllState();
    putOldSong();
    FailingDisk disk(bytes, bytes.size() / 2);
    LoadOutcome outcome = readSong(disk);
    // The read comes up short as it does in a cut file; it is the source's status that makes this
    // IoError and not EndOfFile, and its errorText() that becomes the detail.
    EXPECT_EQ(outcome.code, LoadCode::IoError);
    EXPECT_EQ(loadFailureMessage(outcome).main, "Cannot load");
    EXPECT_EQ(loadFailureMessage(outcome).detail, "Input/output error");
    EXPECT_TRUE(isSongEmpty());
}

}  // namespace
}  // namespace tram::workfile
