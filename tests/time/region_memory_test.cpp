/*
 * Checks the numbered slots that keep a track selection, a from/thru range and a name. Memorizing
 * copies the current selection and markers into a slot, and recalling puts them back. Names live
 * in heap blocks reached by handle, so some tests hold on to the handle to see whether the block
 * was released.
 */
#include "time/region_memory.h"

#include <gtest/gtest.h>

#include "store/heapmem.h"
#include "store/track_table.h"
#include "support/test_state.h"
#include "time/markers.h"

namespace tram::time {
namespace {

class RegionMemoryTest : public test::StateTest {};

TEST_F(RegionMemoryTest, MemorizeThenRecallRestoresEveryTrack) {
    for (int track : {0, 17, 128, 255}) store::setSelected(track, true);
    setFrom(100);
    setThru(900);
    memorizeRegion(4);
    store::selectNone();
    // Track 3 was not memorized, so recall must clear it as well as select the stored four.
    store::setSelected(3, true);
    setFrom(0);
    setThru(5);
    recallRegion(4);
    for (int track = 0; track < store::kTrackCount; ++track)
        EXPECT_EQ(store::isSelected(store::trackTable.tracks[track]),
                  track == 0 || track == 17 || track == 128 || track == 255)
            << track;
    EXPECT_EQ(store::countSelected(), 4);
    EXPECT_EQ(markers.from, 100u);
    EXPECT_EQ(markers.thru, 900u);
    EXPECT_EQ(regionMemory.lastSlot, 4);
}

TEST_F(RegionMemoryTest, WorkFileBytesMapTrackEightJPlusK) {
    // Track t is bit t % 8 of byte t / 8, lowest bit first: 9 is bit 1 of byte 1.
    std::array<std::uint8_t, kSelectionBytes> bytes{};
    bytes[1] = 0x02;   // track 9
    bytes[31] = 0x80;  // track 255
    ASSERT_TRUE(setRegionSlot(2, "verse", 700, 300, bytes));
    const RegionSlot& slot = regionMemory.slots[2];
    EXPECT_TRUE(isTrackInSelection(slot, 9));
    EXPECT_TRUE(isTrackInSelection(slot, 255));
    EXPECT_FALSE(isTrackInSelection(slot, 8));
    EXPECT_EQ(selectionBytes(slot), bytes);
    // Recall takes the range as stored, even reversed.
    recallRegion(2);
    EXPECT_EQ(markers.from, 700u);
    EXPECT_EQ(markers.thru, 300u);
}

TEST_F(RegionMemoryTest, NamesAreTrimmedCutAndRemovable) {
    ASSERT_TRUE(setRegionName(1, "   chorus  "));
    EXPECT_EQ(regionName(1), "chorus");
    ASSERT_TRUE(setRegionName(1, std::string(50, 'n')));
    EXPECT_EQ(regionName(1), std::string(35, 'n'));
    // Copied now because it must still be testable once the slot has dropped the name.
    const store::Handle name = regionMemory.slots[1].name;
    ASSERT_TRUE(setRegionName(1, "    "));
    EXPECT_EQ(regionName(1), "");
    EXPECT_FALSE(store::isLiveHandle(name));
    EXPECT_FALSE(setRegionName(10, "x"));
    EXPECT_FALSE(setRegionName(-1, "x"));
}

TEST_F(RegionMemoryTest, ResetGivesNamesBack) {
    ASSERT_TRUE(setRegionName(0, "intro"));
    const store::Handle name = regionMemory.slots[0].name;
    resetRegionMemory();
    EXPECT_FALSE(store::isLiveHandle(name));
    EXPECT_EQ(regionName(0), "");
}

TEST_F(RegionMemoryTest, ListLine) {
    // A measure is 480 ticks here, so thru reads 2:01:000. The name column is 35 characters wide:
    // hyphens without a name, otherwise padded, as with 6 letters plus 29 spaces.
    setThru(480);
    memorizeRegion(0);
    EXPECT_EQ(regionListLine(0), "  \x10     1:01:000     2:01:000 " + std::string(35, '-'));
    ASSERT_TRUE(setRegionName(0, "bridge"));
    EXPECT_EQ(regionListLine(0), "  \x10     1:01:000     2:01:000 bridge" + std::string(29, ' '));
}

}  // namespace
}  // namespace tram::time
