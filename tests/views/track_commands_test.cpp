/*
 * Runs the track commands against the shared track table, then checks names, settings, events,
 * flags, undo state and reported messages. Where a command prompts, its keys are queued before the
 * call, because it reads them while it runs. Cloning, sorting and solo are also called below their
 * prompts, to reach results and orders directly. Typed track numbers count from one, while the
 * helpers and direct calls count from zero.
 */
#include "views/track_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/heapmem.h"
#include "store/undo.h"
#include "views/views_fixture.h"

namespace tram::test {
namespace {

using platform::scriptKey;
using platform::scriptKeys;
using views::kSortAscending;
using views::kSortDescending;

class TrackCommandsTest : public ViewTest {
  protected:
    // Appends n events at ticks 0, 10, 20 and so on, so the last lies at 10 * (n - 1). A failed
    // ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling test goes on.
    void giveEvents(int t, int n) {
        for (int i = 0; i < n; ++i) {
            store::EventList& list = track(t).events;
            const store::Tick time = static_cast<store::Tick>(10 * i);
            ASSERT_TRUE(store::insertEvent(list, list.count, store::Event{time, 0x90, 60, 64, 10}));
        }
    }
    static std::string name(int t) { return std::string(store::nameText(track(t).name)); }
    // Names of tracks 0 .. n-1 as one text, "-" for none.
    static std::string names(int n) {
        // A space follows each name, the last one too, so expected texts must end in a space.
        std::string s;
        for (int t = 0; t < n; ++t) s += (name(t).empty() ? "-" : name(t)) + " ";
        return s;
    }
};

// The typed text is stored without its outer spaces, and on track 0 "Drums" replaces "Bass"
// instead of extending it. Tracks 1, 3 and 5 are neither current nor selected and stay unnamed.
TEST_F(TrackCommandsTest, NameGoesToTheCurrentTrackAndEverySelectedOne) {
    scriptKeys(" Bass ");
    scriptKey(keys::Return);
    views::trackNameCommand();
    EXPECT_EQ(names(3), "Bass - - ");

    store::setCurrentTrack(0);
    store::setSelected(2, true);
    store::setSelected(4, true);
    scriptKeys("Drums");
    scriptKey(keys::Return);
    views::trackNameCommand();
    EXPECT_EQ(names(6), "Drums - Drums - Drums - ");
    EXPECT_EQ(viewRow(2).substr(5, 5), "Drums");
}

TEST_F(TrackCommandsTest, CancelledPromptChangesNothing) {
    scriptKeys("Bass");
    scriptKey(keys::Escape);
    views::trackNameCommand();
    EXPECT_EQ(track(0).name, store::kNoHandle);
}

// Transpose is stored as typed, but port and channel are stored one lower: 12 becomes 11, and
// channel 0 becomes -1, which means no forced channel. The port column adds the one back and shows
// 12.
TEST_F(TrackCommandsTest, SettingsCommandsStoreTheTypedValue) {
    store::setSelected(7, true);
    scriptKeys("-12");
    scriptKey(keys::Return);
    views::trackPitchTransposeCommand();
    scriptKeys("12");
    scriptKey(keys::Return);
    views::trackPortCommand();
    scriptKeys("0");
    scriptKey(keys::Return);
    views::trackForceChannelCommand();
    for (int t : {0, 7}) {
        EXPECT_EQ(track(t).keyPlus, -12) << t;
        EXPECT_EQ(track(t).port, 11) << t;
        EXPECT_EQ(track(t).channel, -1) << t;
    }
    EXPECT_EQ(track(1).keyPlus, 0);
    EXPECT_EQ(viewRow(7).substr(47, 4), " -12");
    EXPECT_EQ(viewRow(7).substr(64, 2), "12");
}

// Each target flips from its own state: track 0 goes from playing to muted while track 1 goes from
// muted to playing. Copying the current track's new state to the selection would fail here.
TEST_F(TrackCommandsTest, TogglesInvertEachTargetOnItsOwn) {
    track(0).flags = 0;           // playing
    store::setSelected(1, true);  // muted, as fresh tracks are
    views::trackActiveCommand();
    EXPECT_TRUE(store::isMuted(track(0)));
    EXPECT_FALSE(store::isMuted(track(1)));
    views::trackLoopCommand();
    views::trackArchiveCommand();
    EXPECT_TRUE(store::isLooped(track(1)));
    EXPECT_TRUE(store::isArchived(track(0)));
}

TEST_F(TrackCommandsTest, CloneCopiesEventsNamesAndSettings) {
    giveEvents(2, 3);
    ASSERT_TRUE(store::setTrackName(2, "Lead"));
    track(2).keyPlus = 5;
    track(2).offset = -10;
    track(2).flags = store::kTrackLoop | store::kTrackReserved;
    // The source has no second name, so the clone must remove this one instead of leaving it
    // behind.
    ASSERT_TRUE(store::setTrackName2(9, "Gone"));
    store::setSelected(9, true);  // the destination keeps its selected flag
    store::setSelected(9, false);
    store::setCurrentTrack(2);
    ASSERT_TRUE(store::saveTracksForUndo(store::selectedAndCurrentTracks(), "Quantize"));
    scriptKeys("10");
    scriptKey(keys::Return);
    views::trackCloneCommand();
    EXPECT_TRUE(capturedMessages().empty());
    EXPECT_FALSE(store::isUndoAvailable()) << "a new list outside the undo store clears it";
    EXPECT_EQ(track(9).events.count, 3);
    EXPECT_EQ(name(9), "Lead");
    EXPECT_EQ(track(9).name2, store::kNoHandle);
    EXPECT_EQ(track(9).keyPlus, 5);
    EXPECT_EQ(track(9).offset, -10);
    EXPECT_EQ(track(9).flags, store::kTrackLoop | store::kTrackReserved);
    // The destination is remembered as typed, 10, not as the table index 9.
    EXPECT_EQ(views::trackCommands.cloneDestination, 10);
}

TEST_F(TrackCommandsTest, CloneRefusals) {
    // Two tracks selected: no command track, nothing happens and nothing shows.
    giveEvents(0, 2);
    store::setSelected(3, true);
    store::setSelected(4, true);
    views::trackCloneCommand();
    EXPECT_TRUE(capturedMessages().empty());
    store::selectNone();

    // Onto itself: the destination is not empty.
    scriptKeys("1");
    scriptKey(keys::Return);
    views::trackCloneCommand();
    EXPECT_TRUE(wasReported("Cannot clone to non-empty track"));

    // Drops the first refusal, so the next check sees only what the second call reports.
    resetCapturedMessages();
    store::setCurrentTrack(5);
    views::trackCloneCommand();
    EXPECT_TRUE(wasReported("Cannot clone empty track"));
}

TEST_F(TrackCommandsTest, CloneWithoutRoomLeavesTheDestinationAsItWas) {
    giveEvents(0, 600);  // 4,800 bytes to copy
    ASSERT_TRUE(store::setTrackName(0, "Source name"));
    ASSERT_TRUE(store::setTrackName(4, "Keep me"));
    // Fill the heap, then give back just enough for the names.
    std::vector<store::Handle> filler;
    // Sizes run downwards so that each pass takes the gaps the larger blocks could not fill; at
    // the end not even 16 bytes can be had.
    for (std::uint32_t size : {4096u, 256u, 16u})
        for (store::Handle h; (h = store::allocateBlock(size)) != store::kNoHandle;)
            filler.push_back(h);
    store::releaseBlock(filler.back());
    filler.pop_back();
    store::releaseBlock(filler.back());
    filler.pop_back();
    const int handles = store::handlesInUse();

    // The names can still be copied but the 4,800 bytes of events cannot, so the failure comes
    // with the clone partly built. The equal handle count shows that nothing allocated on the way
    // is kept.
    const auto result = views::cloneTrack(0, 4);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, views::kCloneNoMemory);
    EXPECT_EQ(store::handlesInUse(), handles);
    EXPECT_EQ(name(4), "Keep me");
    EXPECT_EQ(track(4).events.count, 0);
    EXPECT_EQ(track(4).flags, store::kTrackMuted);
    for (store::Handle h : filler) store::releaseBlock(h);
}

TEST_F(TrackCommandsTest, CloneCommandReportsMemoryFailure) {
    giveEvents(0, 2000);  // 16,000 bytes to copy
    // The heap fills up while the prompt is open, so only the copy lacks room.
    static std::vector<store::Handle> filler;
    // The list is static so that the hook can use it without a capture, and it therefore outlives
    // one run of the test and has to be emptied first.
    filler.clear();
    screen::setIdleHook([] {
        // Fills the heap on the first idle call only; later calls find blocks in the list and
        // return.
        if (!filler.empty()) return;
        for (std::uint32_t size : {4096u, 256u, 16u})
            for (store::Handle h; (h = store::allocateBlock(size)) != store::kNoHandle;)
                filler.push_back(h);
    });
    scriptKeys("2");
    // The idle step sits between the digit and Return, so the hook runs while the prompt is still
    // open.
    platform::scriptIdle(1);
    scriptKey(keys::Return);
    views::trackCloneCommand();
    screen::setIdleHook(nullptr);
    // Without this check, a hook that never ran could go unnoticed as the cause of a later
    // mismatch.
    ASSERT_FALSE(filler.empty());
    ASSERT_EQ(capturedMessages().size(), 1u);
    EXPECT_EQ(capturedMessages()[0].main, "Insufficient memory");
    EXPECT_EQ(capturedMessages()[0].detail, "Track not cloned");
    EXPECT_EQ(track(1).events.count, 0);
    for (store::Handle h : filler) store::releaseBlock(h);
}

// Capitals sort before small letters, and a name before a longer one that starts with it: A, Ab,
// B, a. Sorting again in the same direction must leave the order alone.
TEST_F(TrackCommandsTest, SortByNameIsByteOrderWithUnnamedLast) {
    const char* kNames[] = {"a", "B", nullptr, "A", "Ab"};
    for (int t = 0; t < 5; ++t)
        if (kNames[t] != nullptr) {
            ASSERT_TRUE(store::setTrackName(t, kNames[t]));
        }
    views::sortTracks(views::kSortByName, kSortAscending);
    EXPECT_EQ(names(6), "A Ab B a - - ");
    views::sortTracks(views::kSortByName, kSortAscending);
    EXPECT_EQ(names(6), "A Ab B a - - ");
    // Unnamed tracks count as the largest, so descending puts them first.
    views::sortTracks(views::kSortByName, kSortDescending);
    EXPECT_EQ(names(1), "- ");
    std::string last;
    // The four named tracks fill 252 to 255; starting at 251 also shows the last unnamed one just
    // before them.
    for (int t = 251; t < 256; ++t) last += (name(t).empty() ? "-" : name(t)) + " ";
    EXPECT_EQ(last, "- a B Ab A ");
}

TEST_F(TrackCommandsTest, SortByChannelPutsNoneLast) {
    track(0).channel = -1;
    track(1).channel = 3;
    track(2).channel = 0;
    // With 9 in the remaining tracks, track 0 holds the only -1. Plain numeric order would put it
    // first, so finding it at 255 proves the special case.
    for (int t = 3; t < 256; ++t) track(t).channel = 9;
    ASSERT_TRUE(store::setTrackName(2, "one"));
    views::sortTracks(views::kSortByChannel, kSortAscending);
    EXPECT_EQ(track(0).channel, 0);
    EXPECT_EQ(name(0), "one");
    EXPECT_EQ(track(1).channel, 3);
    EXPECT_EQ(track(255).channel, -1);
}

// Unselected sorts before selected, so track 0 moves to the very end. Its events and flag travel
// with it, and the number of selected tracks stays 1.
TEST_F(TrackCommandsTest, SortBySelectionMovesRecordsWithTheirFlag) {
    store::setSelected(0, true);
    giveEvents(0, 2);
    views::sortTracks(views::kSortBySelection, kSortAscending);
    EXPECT_TRUE(store::isSelected(track(255)));
    EXPECT_EQ(track(255).events.count, 2);
    EXPECT_FALSE(store::isSelected(track(0)));
    EXPECT_EQ(store::countSelected(), 1);
}

TEST_F(TrackCommandsTest, SortCommandUsesTheDialogAndClearsUndo) {
    ASSERT_TRUE(store::setTrackName(3, "x"));
    // Setting the phase by hand is enough to make undo count as available, with no tracks saved.
    store::undoStore.phase = store::UndoPhase::Saved;
    store::undoStore.label = "Quantize";
    scriptKey(keys::Return);  // the previous choices: Name, Ascending
    views::trackSortCommand();
    EXPECT_EQ(name(0), "x");
    EXPECT_FALSE(store::isUndoAvailable());
}

TEST_F(TrackCommandsTest, SortIsRefusedWhilePlaying) {
    ASSERT_TRUE(store::setTrackName(3, "x"));
    transport().isPlaying = true;
    views::trackSortCommand();
    EXPECT_EQ(name(3), "x");
}

// The mutes are remembered at the first solo only. Had the second solo saved them again, the end
// would bring back track 2 alone as playing, not 1, 2 and 4.
TEST_F(TrackCommandsTest, SoloThenSoloAnotherThenEndRestoresTheFirstMutes) {
    for (int t : {1, 2, 4}) track(t).flags = 0;  // playing before the solo
    views::soloTrack(2);
    views::soloTrack(4);
    EXPECT_TRUE(store::isMuted(track(2)));
    EXPECT_FALSE(store::isMuted(track(4)));
    EXPECT_TRUE(store::isMuted(track(1)));
    EXPECT_EQ(store::trackTable.soloTrack, 4);
    track(7).flags = 0;  // changed during the solo: undone by the end
    views::endSolo();
    for (int t = 0; t < 10; ++t)
        EXPECT_EQ(store::isMuted(track(t)), !(t == 1 || t == 2 || t == 4)) << t;
    EXPECT_EQ(store::trackTable.soloTrack, -1);
    const auto before = store::trackTable.tracks[7].flags;
    views::endSolo();  // no solo: nothing
    EXPECT_EQ(store::trackTable.tracks[7].flags, before);
}

TEST_F(TrackCommandsTest, KillClearsTargetsAndLowersTheSelectedCount) {
    giveEvents(3, 4);
    ASSERT_TRUE(store::setTrackName(3, "Gone"));
    track(3).flags = store::kTrackSelected | store::kTrackLoop;
    giveEvents(6, 2);
    // The flags were written directly, so the stored count is refreshed to 1 here; the kill must
    // then bring it down to 0.
    store::countSelected();
    // The song end starts at 30, the last event of track 3. Once that track is killed, track 6
    // sets it, with its last event at 10.
    store::computeSongEnd();
    store::undoStore.phase = store::UndoPhase::Saved;
    scriptKey('y');
    views::trackKillCommand();
    EXPECT_EQ(track(3).events.count, 0);
    EXPECT_EQ(track(3).name, store::kNoHandle);
    EXPECT_EQ(track(3).flags, store::kTrackMuted);
    EXPECT_EQ(store::trackTable.selectedCount, 0);
    EXPECT_EQ(track(6).events.count, 2);
    EXPECT_EQ(store::songEnd(), 10u);
    EXPECT_FALSE(store::isUndoAvailable());
}

TEST_F(TrackCommandsTest, WipeKeepsNamesAndAnythingButYesKeepsAll) {
    giveEvents(0, 4);
    ASSERT_TRUE(store::setTrackName(0, "Kept"));
    scriptKey('n');
    views::trackWipeCommand();
    EXPECT_EQ(track(0).events.count, 4);
    scriptKey(keys::Escape);
    views::trackKillCommand();
    EXPECT_EQ(track(0).events.count, 4);
    store::undoStore.phase = store::UndoPhase::Saved;
    // Confirms that undo is on offer before the wipe, so the final check really sees the wipe
    // clear it.
    ASSERT_TRUE(store::isUndoAvailable());
    scriptKey('y');
    views::trackWipeCommand();
    EXPECT_EQ(track(0).events.count, 0);
    EXPECT_EQ(name(0), "Kept");
    EXPECT_EQ(store::songEnd(), 0u);
    EXPECT_FALSE(store::isUndoAvailable()) << "undo entries are kept per track number";
}

}  // namespace
}  // namespace tram::test
