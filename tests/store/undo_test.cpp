/*
 * Checks the one-level undo store, which holds a saved event list and a flag per track, plus a
 * label and a phase for the whole operation. An ordinary operation saves its tracks first and then
 * changes them, after which swapUndo exchanges saved and current events. A cut takes another path:
 * it is prepared, and its tracks are flagged one by one as their holes are closed. The tests work
 * directly on the global undoStore and trackTable.
 */
#include "store/undo.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/test_state.h"

namespace tram::store {
namespace {

class Undo : public test::StateTest {};

TEST_F(Undo, ClearReleasesWhatWasSavedAndOffersNothing) {
    const std::uint32_t freeBefore = freeBytes();
    // The saved state is built by hand, with a real block behind it, so that the free byte count
    // shows whether clearUndo released it.
    ASSERT_NE(allocateEventList(undoStore.saved[7], 4), nullptr);
    undoStore.isSaved[7] = true;
    undoStore.label = "Quantize";
    undoStore.phase = UndoPhase::Saved;
    EXPECT_TRUE(isUndoAvailable());
    clearUndo();
    EXPECT_FALSE(isUndoAvailable());
    EXPECT_EQ(freeBytes(), freeBefore);
    EXPECT_FALSE(undoStore.isSaved[7]);
    EXPECT_TRUE(undoStore.label.empty());
    EXPECT_TRUE(undoShownLabel().empty());
}

TEST_F(Undo, TheItemNamesTheOperationUntilItIsUndone) {
    undoStore.label = "Cut";
    // The label stays "Cut" throughout; the phase alone decides whether it is shown.
    const std::pair<UndoPhase, std::string_view> kPhases[] = {
        {UndoPhase::Empty, ""},
        {UndoPhase::CutSaved, "Cut"},
        {UndoPhase::Saved, "Cut"},
        {UndoPhase::Undone, ""},
    };
    for (const auto& [phase, shown] : kPhases) {
        undoStore.phase = phase;
        EXPECT_EQ(undoShownLabel(), shown);
    }
}

}  // namespace
}  // namespace tram::store

namespace tram::store {
namespace {

// Each event tagged by data1; times as given.
void fillTrack(int track, std::initializer_list<std::pair<Tick, int>> events) {
    // Events are appended in the order given, so the caller must pass ascending times to get a
    // sorted track.
    EventList& list = trackTable.tracks[static_cast<std::size_t>(track)].events;
    for (const auto& [t, tag] : events)
        ASSERT_TRUE(insertEvent(list, list.count, {t, 0x90, static_cast<std::uint8_t>(tag), 1, 1}));
}

std::vector<int> tags(int track) {
    const EventList& list = trackTable.tracks[static_cast<std::size_t>(track)].events;
    std::vector<int> out;
    for (std::uint32_t i = 0; i < list.count; ++i) out.push_back(eventAddress(list)[i].data1);
    return out;
}

class UndoStore : public test::StateTest {};

TEST_F(UndoStore, ASavedOperationSwapsBackAndForthAndTheItemTextFollows) {
    fillTrack(2, {{0, 1}, {10, 2}});
    setSelected(2, true);
    ASSERT_TRUE(saveTracksForUndo(selectedAndCurrentTracks(), "Quantize"));
    EXPECT_EQ(undoShownLabel(), "Quantize");
    // The operation changes the track.
    deleteEvent(trackTable.tracks[2].events, 0);
    ASSERT_TRUE(swapUndo());
    EXPECT_EQ(tags(2), (std::vector<int>{1, 2}));
    EXPECT_EQ(undoShownLabel(), "");
    // The first swap put the changed events into the store in place of the saved ones, so a second
    // swap brings the operation back, and its label with it.
    ASSERT_TRUE(swapUndo());
    EXPECT_EQ(tags(2), (std::vector<int>{2}));
    EXPECT_EQ(undoShownLabel(), "Quantize");
}

TEST_F(UndoStore, AnEmptyTrackTakesPartAndSavesNothing) {
    setCurrentTrack(5);
    const int handles = handlesInUse();
    ASSERT_TRUE(saveTracksForUndo(selectedAndCurrentTracks(), "Length"));
    EXPECT_EQ(handlesInUse(), handles);
    // An empty list needs no block, so the flag is what tells "saved as empty" from "not saved".
    // Without it the swap would leave the new event in the track.
    EXPECT_TRUE(undoStore.isSaved[5]);
    fillTrack(5, {{0, 9}});  // what the operation made
    ASSERT_TRUE(swapUndo());
    EXPECT_TRUE(tags(5).empty());
}

TEST_F(UndoStore, AnyUnionOfTracksIsSaved) {
    TrackSet set;
    set.set(0);
    set.set(255);
    fillTrack(255, {{0, 7}});
    ASSERT_TRUE(saveTracksForUndo(set, "Paste"));
    EXPECT_TRUE(undoStore.isSaved[0]);
    EXPECT_TRUE(undoStore.isSaved[255]);
    EXPECT_FALSE(undoStore.isSaved[1]);
    EXPECT_EQ(undoStore.saved[255].count, 1);
}

TEST_F(UndoStore, WithoutMemoryNothingStaysSaved) {
    fillTrack(0, {{0, 1}, {1, 2}, {2, 3}});
    std::vector<Handle> filler;
    // Large blocks use up most of the heap quickly, then 16-byte ones fill the gaps until an
    // allocation gives no live handle. The copy of three events needs 24 bytes and cannot fit.
    for (const std::uint32_t bytes : {4096u, 16u})
        for (Handle h; isLiveHandle(h = allocateBlock(bytes));) filler.push_back(h);
    const std::uint32_t free = freeBytes();
    EXPECT_FALSE(saveTracksForUndo(selectedAndCurrentTracks(), "Slide"));
    EXPECT_FALSE(isUndoAvailable());
    EXPECT_TRUE(undoStore.label.empty());
    // A failed save must give back whatever it had taken, so the free byte count is unchanged.
    EXPECT_EQ(freeBytes(), free);
    for (Handle h : filler) releaseBlock(h);
}

TEST_F(UndoStore, PreparingClearsWhatWasSavedBefore) {
    fillTrack(0, {{0, 1}});
    ASSERT_TRUE(saveTracksForUndo(selectedAndCurrentTracks(), "Slide"));
    // Preparing a cut drops the "Slide" copy and shows the new label at once, before any track is
    // flagged.
    prepareCutUndo(480, true, 120);
    EXPECT_EQ(undoStore.saved[0].count, 0);
    EXPECT_FALSE(undoStore.isSaved[0]);  // set only once the track's hole is closed
    EXPECT_EQ(undoShownLabel(), "Cut");
    noteCutHoleClosed(0);
    EXPECT_TRUE(undoStore.isSaved[0]);
    EXPECT_FALSE(swapUndo());  // a cut is not swapped
}

}  // namespace
}  // namespace tram::store
