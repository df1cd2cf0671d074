/*
 * Sets up the state a cut would leave behind, runs performUndo and checks the event times that
 * result. Each undo test fills track lists and the clipboard by hand, then calls prepareCutUndo,
 * then noteCutHoleClosed for each track whose later events had moved down. Tracks, clipboard and
 * undo store are shared globals, so the tests run on the StateTest fixture.
 */
#include "edit/undo_operation.h"

#include <gtest/gtest.h>

#include <vector>

#include "edit/clipboard.h"
#include "store/track_table.h"
#include "support/test_state.h"

namespace tram::edit {
namespace {

using store::Tick;

// Appends at list.count, so times must be passed in ascending order. A failed ASSERT_TRUE leaves
// only this helper; the calling test carries on.
void fill(store::EventList& list, std::initializer_list<Tick> times) {
    for (Tick t : times) ASSERT_TRUE(store::insertEvent(list, list.count, {t, 0x90, 60, 1, 1}));
}

std::vector<Tick> times(const store::EventList& list) {
    std::vector<Tick> out;
    for (std::uint32_t i = 0; i < list.count; ++i) out.push_back(store::eventAddress(list)[i].time);
    return out;
}

store::EventList& trackList(int t) {
    return store::trackTable.tracks[static_cast<std::size_t>(t)].events;
}

class UndoOperation : public test::StateTest {};

TEST_F(UndoOperation, NothingToUndoWhenEmpty) {
    EXPECT_EQ(performUndo(), UndoOutcome::NothingToUndo);
}

// A cut of 480-959 with the hole deleted left 0 and 1000 -> 520; the clipboard holds
// the cut events relative to 480.
TEST_F(UndoOperation, ACutWithTheHoleDeletedComesBackInPlace) {
    fill(trackList(0), {0, 520});
    fill(clipboard.tracks[0], {0, 100});
    store::prepareCutUndo(480, true, 480);
    store::noteCutHoleClosed(0);
    EXPECT_EQ(performUndo(), UndoOutcome::Done);
    // 520 lies past the cut point and moves up by 480 to 1000, while 0 stays; clipboard times 0
    // and 100 land at 480 and 580.
    EXPECT_EQ(times(trackList(0)), (std::vector<Tick>{0, 480, 580, 1000}));
    EXPECT_TRUE(isClipboardEmpty());
    EXPECT_FALSE(store::isUndoAvailable());
}

TEST_F(UndoOperation, ATrackWhoseHoleWasNotClosedIsNotShifted) {
    fill(trackList(0), {0, 1000});
    fill(trackList(1), {0, 520});
    fill(clipboard.tracks[1], {0});
    store::prepareCutUndo(480, true, 480);
    store::noteCutHoleClosed(1);  // only track 2's hole was closed
    EXPECT_EQ(performUndo(), UndoOutcome::Done);
    // A shift here would have given 1480.
    EXPECT_EQ(times(trackList(0)), (std::vector<Tick>{0, 1000}));
    EXPECT_EQ(times(trackList(1)), (std::vector<Tick>{0, 480, 1000}));
}

TEST_F(UndoOperation, ARetryAfterAFailedMergeNeverShiftsATrackTwice) {
    fill(trackList(0), {0, 520});
    fill(clipboard.tracks[0], {0});
    fill(trackList(1), {0, 520});
    fill(clipboard.tracks[1], {0});
    store::prepareCutUndo(480, true, 480);
    store::noteCutHoleClosed(0);
    store::noteCutHoleClosed(1);
    // Track 2's merge cannot grow past the largest list.
    store::EventList& big = trackList(1);
    ASSERT_NE(store::resizeEventList(big, store::kMaxEventCount), nullptr);
    store::Event* e = store::eventAddress(big);
    // Keeps 0 and 520 as the real events and fills the rest with 2000, so the list is full yet
    // still in time order.
    for (std::uint32_t i = 0; i < big.count; ++i) e[i] = {i < 2 ? i * 520 : 2000, 0x90, 60, 1, 1};
    EXPECT_EQ(performUndo(), UndoOutcome::MergeFailed);
    EXPECT_TRUE(test::wasReported("Unpredicted lack of memory"));
    // The phase must survive the failure, or the second performUndo would have nothing to work
    // from.
    EXPECT_EQ(store::undoStore.phase, store::UndoPhase::CutSaved);
    EXPECT_EQ(times(trackList(0)), (std::vector<Tick>{0, 480, 1000}));
    // Room again: the retry finishes track 2 and leaves track 1 alone.
    store::resizeEventList(big, 2);
    EXPECT_EQ(performUndo(), UndoOutcome::Done);
    // A second pass over this track would move 1000 to 1480.
    EXPECT_EQ(times(trackList(0)), (std::vector<Tick>{0, 480, 1000}));
    EXPECT_EQ(times(trackList(1)), (std::vector<Tick>{0, 480, 1000}));
}

TEST_F(UndoOperation, TheClipboardRuleChoosesTracksWithClipboardEvents) {
    // An event at time 0 still counts: the rule looks for events, not for nonzero times.
    fill(clipboard.tracks[3], {0});
    fill(clipboard.tracks[200], {5});
    const store::TrackSet set = tracksWithClipboardEvents();
    EXPECT_EQ(set.count(), 2u);
    EXPECT_TRUE(set.test(3));
    EXPECT_TRUE(set.test(200));
}

}  // namespace
}  // namespace tram::edit
