/*
 * Checks the two ways between the clipboard and a work file: reading a file's events into the
 * clipboard, and writing the clipboard out as a song. Input files are built byte by byte in
 * memory, with chunks that are valid, unknown or damaged on purpose. The write tests load the
 * produced bytes back with readSong(), so they rely on the reader and replace the song in the
 * track table.
 */
#include "workfile/clipboard_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "edit/clipboard.h"
#include "file_bytes.h"
#include "store/track_table.h"
#include "support/test_state.h"
#include "workfile/work_file_reader.h"
#include "workfile/work_file_writer.h"

namespace tram::workfile {
namespace {

using test::FileBytes;

class ClipboardFile : public test::StateTest {};

// Builds the body of an events chunk: track index, event count, then the events. Times are written
// in the order given, so a caller can produce an unsorted chunk.
FileBytes eventsChunk(std::uint32_t track, std::initializer_list<std::uint32_t> times) {
    FileBytes c;
    c.u16(track).u16(static_cast<std::uint32_t>(times.size()));
    for (std::uint32_t t : times) test::event(c, t, 0x90, 60, 100, 10);
    return c;
}

// Copies out just the times, in stored order; an empty entry gives an empty vector.
std::vector<std::uint32_t> clipTimes(int track) {
    const store::EventList& list = edit::clipboard.tracks[static_cast<std::size_t>(track)];
    std::vector<std::uint32_t> times;
    const store::Event* e = store::eventAddress(list);
    for (std::uint32_t i = 0; i < list.count; ++i) times.push_back(e[i].time);
    return times;
}

LoadOutcome mergeBytes(const FileBytes& f) {
    SpanSource source(f.bytes);
    return readClipboard(source);
}

// Fills a clipboard entry directly, without the file reader, so a test can have contents in place
// before a merge or an extract.
void putClipEvents(int track, std::initializer_list<std::uint32_t> times) {
    store::EventList& list = edit::clipboard.tracks[static_cast<std::size_t>(track)];
    store::Event* e = store::allocateEventList(list, static_cast<std::uint32_t>(times.size()));
    for (std::uint32_t t : times) *e++ = store::Event{t, 0x90, 64, 90, 5};
}

TEST_F(ClipboardFile, MergeFillsOneEntryPerTrackChunkAndSkipsTheRest) {
    FileBytes settings;
    // Settings for track 3, the same track as the first events chunk. The merge must pass over
    // them, which the empty song name at the end confirms.
    settings.u16(3).text("Bass").text("").u8(0xFF).u8(0).u8(0).u8(0).u8(0);
    FileBytes f;
    f.header()
        .chunk(1, settings)
        .chunk(2, eventsChunk(3, {0, 480, 960}))
        .chunk(12, FileBytes().zeros(7))  // unknown id, skipped by its length
        .chunk(2, eventsChunk(7, {100}))
        .chunk(2, eventsChunk(300, {5}))  // no such track: skipped
        .chunk(2, eventsChunk(9, {20, 10}))
        .end();
    putClipEvents(4, {1, 2});  // the merge starts from an empty clipboard
    const std::uint32_t songTrack3 = store::trackTable.tracks[3].events.count;
    EXPECT_EQ(mergeBytes(f).code, LoadCode::Loaded);
    EXPECT_EQ(clipTimes(3), (std::vector<std::uint32_t>{0, 480, 960}));
    EXPECT_EQ(clipTimes(7), (std::vector<std::uint32_t>{100}));
    EXPECT_EQ(clipTimes(9), (std::vector<std::uint32_t>{10, 20}));  // sorted for Paste
    EXPECT_TRUE(clipTimes(4).empty());
    // 3 + 1 + 2 events from tracks 3, 7 and 9. The chunk for track 300 and the two old events add
    // nothing.
    EXPECT_EQ(edit::clipboardEventCount(), 6u);
    EXPECT_EQ(store::trackTable.tracks[3].events.count, songTrack3);  // the song is untouched
    EXPECT_EQ(store::nameText(store::trackTable.tracks[3].name), "");
}

// What is left depends on when the failure comes: a file refused by its header leaves the old two
// events, while one that breaks off later leaves none, not even events already read in full.
TEST_F(ClipboardFile, FailedMergeLeavesTheClipboardEmptyOrAsItWas) {
    struct Case {
        const char* label;
        FileBytes file;
        LoadCode code;
        std::uint32_t eventsAfter;
    };
    FileBytes cut;
    cut.header().chunk(2, eventsChunk(1, {0, 10}));
    // The second event is cut short; erase, not resize, so GCC sees no growth to warn about.
    cut.bytes.erase(cut.bytes.end() - 4, cut.bytes.end());
    FileBytes countPastEnd;
    // Written by hand so the numbers can disagree: the chunk announces 8 bytes and 60000 events,
    // but no events follow the count.
    countPastEnd.header().u8(2).u32(8).u16(1).u16(60000).end();
    FileBytes noEnd;
    // The chunk itself is complete; the missing end marker alone makes the load fail.
    noEnd.header().chunk(2, eventsChunk(1, {0}));
    FileBytes other;
    other.raw({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0});
    const Case cases[] = {
        {"events cut short", cut, LoadCode::EndOfFile, 0},
        {"count past the end", countPastEnd, LoadCode::EndOfFile, 0},
        {"no end marker", noEnd, LoadCode::EndOfFile, 0},
        {"another format", other, LoadCode::NotThisFormat, 2},
    };
    for (const Case& c : cases) {
        edit::clearClipboard();
        // Gives each case the same two old events, so 2 afterwards means kept and 0 means emptied.
        putClipEvents(0, {1, 2});
        EXPECT_EQ(mergeBytes(c.file).code, c.code) << c.label;
        EXPECT_EQ(edit::clipboardEventCount(), c.eventsAfter) << c.label;
    }
}

TEST_F(ClipboardFile, ExtractWritesTheClipboardTracksWithTheSongsSettings) {
    store::setTrackName(5, "Lead");
    store::trackTable.tracks[5].channel = 3;
    store::Event* e = store::allocateEventList(store::trackTable.tracks[5].events, 1);
    // The song's own event at 2000 must not appear in the result: track 5 takes its name and
    // channel from the song but its events from the clipboard.
    e[0] = store::Event{2000, 0x90, 70, 80, 30};
    store::allocateEventList(store::trackTable.tracks[6].events, 1)[0] =
        store::Event{9, 0x90, 1, 1, 1};
    putClipEvents(5, {0, 240});

    const std::vector<std::uint8_t> bytes = clipboardSongBytes();
    // Emptied before reading, so the events found below can only have come from the bytes.
    edit::clearClipboard();
    SpanSource source(bytes);
    ASSERT_EQ(readSong(source).code, LoadCode::Loaded);
    const store::Track& t5 = store::trackTable.tracks[5];
    EXPECT_EQ(store::nameText(t5.name), "Lead");
    EXPECT_EQ(t5.channel, 3);
    ASSERT_EQ(t5.events.count, 2u);
    EXPECT_EQ(store::eventAddress(t5.events)[1].time, 240u);
    EXPECT_EQ(store::trackTable.tracks[6].events.count, 0u);  // not in the clipboard: left out
}

TEST_F(ClipboardFile, ExtractOfAnEmptyClipboardIsASongWithoutTracks) {
    store::allocateEventList(store::trackTable.tracks[2].events, 1)[0] =
        store::Event{9, 0x90, 1, 1, 1};
    const std::vector<std::uint8_t> bytes = clipboardSongBytes();
    SpanSource source(bytes);
    ASSERT_EQ(readSong(source).code, LoadCode::Loaded);
    // Track 2 had an event before the load, so zero here also shows that loading a song without
    // tracks clears what was there.
    for (const store::Track& t : store::trackTable.tracks) EXPECT_EQ(t.events.count, 0u);
}

}  // namespace
}  // namespace tram::workfile
