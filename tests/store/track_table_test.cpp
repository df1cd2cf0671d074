/*
 * Tests the global table of 256 tracks, whose event lists and names live in heap blocks reached
 * through handles. That is why handlesInUse() can show whether clearing or renaming gave blocks
 * back. The table also stores a selection count and a song end derived from the tracks; some tests
 * change the tracks directly and then have these values computed again. The naming tests use very
 * small arenas to force compaction or a failed allocation at a chosen moment.
 */
#include "store/track_table.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_state.h"

namespace tram::store {
namespace {

class TrackTableTest : public test::StateTest {
  protected:
    void giveEvents(int track, std::initializer_list<Tick> times) {
        for (Tick t : times) {
            EventList& list = trackTable.tracks[track].events;
            // The position is searched anew for each event, because the insert before it changed
            // the list.
            ASSERT_TRUE(insertEvent(list, findAfterEqual(list, t), Event{t, 0x90, 60, 64, 10}));
        }
    }
};

// A fresh track is muted, not free of flags. The exact comparison also catches a leftover
// selection or loop bit. The track number is added to each failure because the caller loops over
// the whole table.
void expectFresh(const Track& t, int number) {
    EXPECT_EQ(t.events.handle, kNoHandle) << number;
    EXPECT_EQ(t.events.count, 0) << number;
    EXPECT_EQ(t.offset, 0) << number;
    EXPECT_EQ(t.name, kNoHandle) << number;
    EXPECT_EQ(t.name2, kNoHandle) << number;
    EXPECT_EQ(t.channel, -1) << number;
    EXPECT_EQ(t.keyPlus, 0) << number;
    EXPECT_EQ(t.velPlus, 0) << number;
    EXPECT_EQ(t.port, 0) << number;
    EXPECT_EQ(t.flags, kTrackMuted) << number;
}

TEST_F(TrackTableTest, ClearingMakesEveryTrackFreshAndGivesItsBlocksBack) {
    // The first track, the last one and one in between.
    for (int t : {0, 5, 255}) {
        giveEvents(t, {10, 20});
        ASSERT_TRUE(setTrackName(t, "Bass"));
        ASSERT_TRUE(setTrackName2(t, "Fretless"));
        Track& track = trackTable.tracks[t];
        track.channel = 3;
        track.keyPlus = -12;
        track.velPlus = 5;
        track.port = 7;
        track.offset = -480;
        track.flags = kTrackSelected | kTrackLoop | kTrackReserved | kTrackArchived;
    }
    // These values are moved off their defaults first; otherwise the checks after clearing would
    // pass even if nothing were reset.
    trackTable.soloTrack = 5;
    trackTable.shuttleFlags = kShuttleRewind | kShuttleStop;
    trackTable.tempoOffsetIndex = 2;
    trackTable.shuttleStopTime = 100;
    countSelected();
    computeSongEnd();
    setCurrentTrack(5);
    // Three tracks with three blocks each: the events and two names.
    ASSERT_EQ(handlesInUse(), 9);

    clearTrackTable();
    for (int t = 0; t < kTrackCount; ++t) expectFresh(trackTable.tracks[t], t);
    EXPECT_EQ(handlesInUse(), 0);
    EXPECT_EQ(trackTable.soloTrack, -1);
    EXPECT_EQ(trackTable.songEnd, 0u);
    EXPECT_EQ(trackTable.selectedCount, 0);
    EXPECT_EQ(trackTable.shuttleFlags, 0);
    EXPECT_EQ(trackTable.shuttleRewindTime, 0u);
    EXPECT_EQ(trackTable.shuttleStopTime, 0xFFFFFFu);
    EXPECT_EQ(trackTable.tempoOffsetIndex, 1);
    EXPECT_EQ(trackTable.tempoOffsets, (std::array<std::uint8_t, 3>{32, 64, 128}));
    EXPECT_EQ(currentTrack(), 5);  // the cursor stays where it was
    EXPECT_TRUE(test::capturedMessages().empty());
}

TEST_F(TrackTableTest, CommandTrackIsTheOneTrackACommandMayTake) {
    struct Case {
        const char* label;
        std::vector<int> selected;
        int cursor;
        int want;
    };
    // The cursor's track is returned when nothing is selected or when it is the sole selection.
    // Any other selection gives -1, even one that includes the cursor's track.
    const Case cases[] = {
        {"nothing selected", {}, 9, 9},
        {"only the cursor's track", {3}, 3, 3},
        {"another track selected", {7}, 3, -1},
        {"two tracks, cursor on one", {3, 7}, 3, -1},
    };
    for (const Case& c : cases) {
        // The selection outlives a row, so it is emptied before the next one is set up.
        selectNone();
        for (int t : c.selected) setSelected(t, true);
        setCurrentTrack(c.cursor);
        EXPECT_EQ(commandTrack(), c.want) << c.label;
    }
}

TEST_F(TrackTableTest, SelectionCountFollowsEveryChange) {
    setSelected(3, true);
    setSelected(3, true);  // no change, no count
    toggleSelected(7);
    EXPECT_EQ(trackTable.selectedCount, 2);
    invertSelection();
    // 256 tracks less the two that were selected.
    EXPECT_EQ(trackTable.selectedCount, 254);
    EXPECT_FALSE(isSelected(trackTable.tracks[3]));
    invertSelection();
    EXPECT_EQ(trackTable.selectedCount, 2);
    EXPECT_TRUE(isSelected(trackTable.tracks[3]) && isSelected(trackTable.tracks[7]));
    selectAll();
    EXPECT_EQ(countSelected(), 256);
    selectNone();
    EXPECT_EQ(countSelected(), 0);
    // Writing the flag directly bypasses the stored count, so countSelected() has to go through
    // the tracks again.
    trackTable.tracks[200].flags |= kTrackSelected;  // as a loaded song sets it
    EXPECT_EQ(countSelected(), 1);
}

TEST_F(TrackTableTest, SongEndIsTheLatestLastEvent) {
    EXPECT_EQ(computeSongEnd(), 0u);
    giveEvents(4, {100, 5000});
    giveEvents(200, {7000});
    // An event at time 0 in a later track must not pull down the maximum already found.
    giveEvents(9, {0});
    EXPECT_EQ(computeSongEnd(), 7000u);
    EXPECT_EQ(songEnd(), 7000u);
}

TEST_F(TrackTableTest, NamesAreCopiedAndEmptyTextStoresNone) {
    ASSERT_TRUE(setTrackName(0, "Strings"));
    EXPECT_EQ(nameText(trackTable.tracks[0].name), "Strings");
    ASSERT_TRUE(setTrackName(0, "Brass section"));
    EXPECT_EQ(nameText(trackTable.tracks[0].name), "Brass section");
    // Replacing the name released the old block, so one handle is in use and not two.
    EXPECT_EQ(handlesInUse(), 1);
    // A source inside the heap: the allocation may compact before the copy is made.
    ASSERT_TRUE(setTrackName2(0, nameText(trackTable.tracks[0].name)));
    EXPECT_EQ(nameText(trackTable.tracks[0].name2), "Brass section");
    ASSERT_TRUE(setTrackName(0, ""));
    EXPECT_EQ(trackTable.tracks[0].name, kNoHandle);
    EXPECT_EQ(nameText(kNoHandle), "");
    // Track numbers run from 0 to 255, so 256 is the first one refused.
    EXPECT_FALSE(setTrackName(256, "x"));
}

TEST_F(TrackTableTest, ANameCopiedFromABlockThatCompactionMovesArrivesWhole) {
    // Seven paragraphs: "x" takes 1-2 and a 20-character name 3-5; with "x" gone
    // the two free paragraphs lie apart, so a second copy of the long name can
    // only be made after compaction slides the source down.
    ASSERT_TRUE(createHeap(0, 7, 0));
    const std::string name = "Strings and woodwind";
    ASSERT_TRUE(setTrackName(0, "x"));
    ASSERT_TRUE(setTrackName(1, name));
    ASSERT_TRUE(setTrackName(0, ""));
    const void* sourceBefore = blockAddress(trackTable.tracks[1].name);
    // Once the source has slid to 1-3, the free paragraphs form one hole at 4-7, and the copy
    // takes 4-6 of it.
    ASSERT_TRUE(setTrackName2(1, nameText(trackTable.tracks[1].name)));
    // Without this move the test would say nothing about copying from a block that changes place.
    EXPECT_NE(blockAddress(trackTable.tracks[1].name), sourceBefore);  // it did move
    EXPECT_EQ(nameText(trackTable.tracks[1].name2), name);
    EXPECT_EQ(nameText(trackTable.tracks[1].name), name);
    EXPECT_TRUE(checkHeap());
}

TEST_F(TrackTableTest, ANameThatDoesNotFitKeepsTheOldOne) {
    ASSERT_TRUE(createHeap(0, 4, 0));
    ASSERT_TRUE(setTrackName(1, "Piano"));  // 6 bytes: one paragraph and its header
    // With its terminator the text needs 41 bytes, three paragraphs and a header, which is the
    // whole arena. It would fit only if the old name were released first, and then a failure could
    // not keep it.
    EXPECT_FALSE(setTrackName(1, std::string(40, 'x')));
    EXPECT_EQ(nameText(trackTable.tracks[1].name), "Piano");
}

TEST_F(TrackTableTest, TrackRangeReadsTheTracksEvents) {
    giveEvents(2, {10, 20, 20, 30});
    // Both events at 20 fall within 20 to 25. The result is a pair of indexes with the end
    // exclusive, so 1 and 3 cover events 1 and 2.
    const EventRange r = trackRange(2, 20, 25);
    EXPECT_TRUE(r.hasEvents);
    EXPECT_EQ(r.first, 1u);
    EXPECT_EQ(r.end, 3u);
    // A reversed range, a track without events and a track number off the table each give an empty
    // result.
    EXPECT_FALSE(trackRange(2, 30, 20).hasEvents);
    EXPECT_FALSE(trackRange(3, 0, 100).hasEvents);
    EXPECT_FALSE(trackRange(-1, 0, 100).hasEvents);
}

TEST_F(TrackTableTest, CurrentTrackStaysOnTheTable) {
    // Numbers outside 0 to 255 are pulled to the nearest end, not refused.
    setCurrentTrack(300);
    EXPECT_EQ(currentTrack(), 255);
    setCurrentTrack(-4);
    EXPECT_EQ(currentTrack(), 0);
}

}  // namespace
}  // namespace tram::store
