/*
 * Exercises taking events from tracks into the shared clipboard, pasting them back, and undoing a
 * cut. A cut or copy stores times relative to the start of its range and a paste adds its own
 * start to them, so the clipboard links the two halves. Tests of the undo call prepareCutUndo
 * before cutEvents, with the start and length of the hole, and performUndo after it. A paste takes
 * two steps: planPaste counts events and checks times against the limits, then pasteEvents works
 * from that plan.
 */
#include "edit/cut_paste.h"

#include <gtest/gtest.h>

#include <vector>

#include "edit/clipboard.h"
#include "edit/edit_song.h"
#include "edit/undo_operation.h"
#include "platform/state_reset.h"
#include "store/heapmem.h"
#include "store/undo.h"
#include "support/test_state.h"

namespace tram::edit {
namespace {

using test::Ev;
using test::events;
using test::notesAt;
using test::put;
using test::timesOf;
using test::trackEvents;
using test::tracksOf;

class CutPaste : public test::StateTest {};

// Both ends belong to the range. The other options keep their defaults, so a test sets only what
// it is about.
TakeOptions range(store::Tick from, store::Tick thru) {
    TakeOptions o;
    o.from = from;
    o.thru = thru;
    return o;
}

TEST_F(CutPaste, CutWithTheHoleDeletedClosesItAndKeepsTheEventsRelative) {
    put(trackEvents(0), notesAt({0, 480, 700, 960, 1200}));
    store::prepareCutUndo(480, true, 480);
    TakeOptions o = range(480, 960);
    // The hole is 960 - 480 = 480 ticks long, so the event at 1200 moves to 720, while those at
    // 480, 700 and 960 become 0, 220 and 480 in the clipboard.
    o.isHoleDeleted = true;
    const TakeResult r = cutEvents(tracksOf({0}), o);
    EXPECT_FALSE(r.isOutOfMemory);
    EXPECT_TRUE(r.haveTracksChanged);
    EXPECT_EQ(timesOf(trackEvents(0)), (std::vector<store::Tick>{0, 720}));
    EXPECT_EQ(timesOf(clipboard.tracks[0]), (std::vector<store::Tick>{0, 220, 480}));
    EXPECT_TRUE(store::undoStore.isSaved[0]);  // its hole is reopened by an undo
    // The undo puts everything back and empties the clipboard.
    EXPECT_EQ(performUndo(), UndoOutcome::Done);
    EXPECT_EQ(timesOf(trackEvents(0)), (std::vector<store::Tick>{0, 480, 700, 960, 1200}));
    EXPECT_TRUE(isClipboardEmpty());
}

// Legend: label, sharp edge, duration in the clipboard of a note at 900 lasting 240, cut up to 960.
TEST_F(CutPaste, EdgeKindDecidesTheDurationOfANoteRingingPastThru) {
    const struct {
        const char* label;
        bool isSharp;
        std::uint16_t duration;
    } kCases[] = {{"sharp", true, 60}, {"jagged", false, 240}};
    for (const auto& c : kCases) {
        store::releaseEventList(trackEvents(0));
        // The note would ring until 1140, so a sharp edge cuts it to 960 - 900 = 60. The 0xB0
        // event carries 9000 in the duration field to show that only notes are shortened.
        put(trackEvents(0), {{900, 0x90, 60, 64, 240}, {930, 0xB0, 7, 1, 9000}});
        TakeOptions o = range(480, 960);
        o.isSharp = c.isSharp;
        cutEvents(tracksOf({0}), o);
        EXPECT_EQ(events(clipboard.tracks[0]),
                  (std::vector<Ev>{{420, 0x90, 60, 64, c.duration}, {450, 0xB0, 7, 1, 9000}}))
            << c.label;
        EXPECT_TRUE(store::isEmpty(trackEvents(0))) << c.label;
    }
}

// Only the passing events go; the rest stay in their order, and the range stays open.
TEST_F(CutPaste, FilteredCutLeavesTheOthersInOrder) {
    put(trackEvents(0), {{0, 0x90, 60, 64, 10},
                         {100, 0xB0, 7, 1, 0},
                         {100, 0x90, 62, 64, 10},
                         {100, 0xB0, 7, 2, 0},
                         {300, 0x90, 64, 64, 10}});
    EventFilter notesOnly = resetFilter();
    notesOnly.kinds = kPassNote;
    TakeOptions o = range(50, 400);
    // The filter is handed over by address, so it has to outlive the cut. It passes the notes at
    // 100 and 300, which are stored as 50 and 250.
    o.filter = &notesOnly;
    cutEvents(tracksOf({0}), o);
    EXPECT_EQ(events(trackEvents(0)),
              (std::vector<Ev>{{0, 0x90, 60, 64, 10}, {100, 0xB0, 7, 1, 0}, {100, 0xB0, 7, 2, 0}}));
    EXPECT_EQ(events(clipboard.tracks[0]),
              (std::vector<Ev>{{50, 0x90, 62, 64, 10}, {250, 0x90, 64, 64, 10}}));
}

// A selected track with nothing in the range keeps its events and only has its hole closed.
TEST_F(CutPaste, ATrackWithNothingInTheRangeOnlyClosesTheHole) {
    put(trackEvents(0), notesAt({500}));
    put(trackEvents(1), notesAt({100, 1500}));
    store::prepareCutUndo(400, true, 600);
    TakeOptions o = range(400, 1000);
    o.isHoleDeleted = true;
    // The hole is 600 ticks long, so 1500 on track 1 becomes 900 although nothing is taken from
    // that track. It is marked as saved all the same, and the undo moves the event back.
    cutEvents(tracksOf({0, 1}), o);
    EXPECT_EQ(timesOf(trackEvents(1)), (std::vector<store::Tick>{100, 900}));
    EXPECT_TRUE(store::isEmpty(clipboard.tracks[1]));
    EXPECT_TRUE(store::undoStore.isSaved[1]);
    EXPECT_EQ(performUndo(), UndoOutcome::Done);
    EXPECT_EQ(timesOf(trackEvents(1)), (std::vector<store::Tick>{100, 1500}));
    EXPECT_EQ(timesOf(trackEvents(0)), (std::vector<store::Tick>{500}));
}

// A full track of 65,535 events fills half the heap: a cut of most of it fits
// only when it works in place, without a second copy of the whole track.
TEST_F(CutPaste, CutWorksInPlaceOnAFullTrack) {
    store::EventList& list = trackEvents(0);
    store::Event* e = store::resizeEventList(list, store::kMaxEventCount);
    ASSERT_NE(e, nullptr);
    // With even times the range's first event, 2000, is at index 1000 and its last, 100,000, at
    // index 50,000, which makes 49,001 events.
    for (std::uint32_t i = 0; i < list.count; ++i) e[i] = {i * 2, 0x90, 60, 64, 1};
    const TakeResult r = cutEvents(tracksOf({0}), range(2000, 100000));  // 49,001 events
    EXPECT_FALSE(r.isOutOfMemory);
    EXPECT_EQ(clipboard.tracks[0].count, 49001);
    ASSERT_EQ(list.count, store::kMaxEventCount - 49001);
    // The address is asked for again because the heap can move its blocks, and e may no longer
    // point at the list after the cut.
    EXPECT_EQ(store::eventAddress(list)[999].time, 1998u);
    EXPECT_EQ(store::eventAddress(list)[1000].time, 100002u);
}

// When an entry cannot be made, that track and the later ones are untouched.
TEST_F(CutPaste, NoRoomForAnEntryLeavesTheTrackAlone) {
    put(trackEvents(0), notesAt({10, 20}));
    store::EventList& big = trackEvents(1);
    store::Event* e = store::resizeEventList(big, 60000);
    ASSERT_NE(e, nullptr);
    for (std::uint32_t i = 0; i < big.count; ++i) e[i] = {i, 0x90, 60, 64, 1};
    std::vector<store::Handle> filler;
    // Takes 1,000 events' worth of room at a time until even a compacted heap has no block for
    // more than 2,000 events. The two events of track 0 still fit in the clipboard; the 40,001
    // events that the range covers on track 1 do not.
    while (store::eventCapacity(store::Room::LargestAfterCompaction) > 2000) {
        const store::Handle h = store::allocateBlock(8000);
        if (!store::isLiveHandle(h)) break;
        filler.push_back(h);
    }
    store::prepareCutUndo(0, true, 40000);
    TakeOptions o = range(0, 40000);
    o.isHoleDeleted = true;
    const TakeResult r = cutEvents(tracksOf({0, 1, 2}), o);
    EXPECT_TRUE(r.isOutOfMemory);
    EXPECT_TRUE(store::isEmpty(trackEvents(0)));  // done before the failure
    EXPECT_EQ(timesOf(clipboard.tracks[0]), (std::vector<store::Tick>{10, 20}));
    EXPECT_EQ(big.count, 60000);
    // The hole was not closed here either: that would have moved the last event to 19,999.
    EXPECT_EQ(store::eventAddress(big)[59999].time, 59999u);
    EXPECT_TRUE(store::isEmpty(clipboard.tracks[1]));
    EXPECT_FALSE(store::undoStore.isSaved[1]);
    for (store::Handle h : filler) store::releaseBlock(h);
}

TEST_F(CutPaste, CopyLeavesTheTrackAndReplacesTheClipboard) {
    // An entry outside the copied tracks, there to show that the whole clipboard is replaced and
    // not just the entries of the selection.
    put(clipboard.tracks[5], notesAt({1}));
    put(trackEvents(0), {{100, 0x90, 60, 64, 500}, {200, 0xC0, 3, 0, 0}});
    TakeOptions o = range(100, 300);
    o.isSharp = true;
    // The note would last until 600, so its copy is cut to 300 - 100 = 200, while the one in the
    // track keeps 500.
    const TakeResult r = copyEvents(tracksOf({0}), o);
    EXPECT_FALSE(r.haveTracksChanged);
    EXPECT_EQ(events(trackEvents(0)),
              (std::vector<Ev>{{100, 0x90, 60, 64, 500}, {200, 0xC0, 3, 0, 0}}));
    EXPECT_EQ(events(clipboard.tracks[0]),
              (std::vector<Ev>{{0, 0x90, 60, 64, 200}, {100, 0xC0, 3, 0, 0}}));
    EXPECT_TRUE(store::isEmpty(clipboard.tracks[5]));
}

PasteOptions pasteAt(store::Tick start, std::uint32_t repetitions, HoleKind hole) {
    PasteOptions o;
    o.start = start;
    o.repetitions = repetitions;
    o.hole = hole;
    o.holeTracks = tracksOf({0});
    return o;
}

// A clipboard whose last event is at 300, pasted twice at 1000 with a hole in
// the selected tracks: copies at 1000 and 1300, later events 600 on; aligned
// on 4/4 measures the second copy goes to 1480 and the hole is 960.
TEST_F(CutPaste, PasteRepeatsWithAHoleAndAlignsOnMeasures) {
    const struct {
        const char* label;
        bool isAligned;
        std::vector<store::Tick> track0;
    } kCases[] = {
        {"plain", false, {0, 1000, 1150, 1300, 1300, 1450, 1600, 1600, 1700}},
        {"aligned", true, {0, 1000, 1150, 1300, 1480, 1630, 1780, 1960, 2060}},
    };
    for (const auto& c : kCases) {
        // Each case needs empty tracks, as put adds to what a list already holds.
        tram::resetAllState();
        put(trackEvents(0), notesAt({0, 1000, 1100}));
        put(clipboard.tracks[0], notesAt({0, 150, 300}));
        put(trackEvents(1), notesAt({1000}));  // not selected: no hole
        PasteOptions o = pasteAt(1000, 2, HoleKind::SelectedTracks);
        // The clipboard's length of 300 is rounded up to a measure of 480 ticks, so the track's
        // event at 1100 ends at 1100 + 2 * 480 = 2060, against 1700 when unaligned.
        o.isAlignedOnMeasures = c.isAligned;
        const PastePlan plan = planPaste(o);
        EXPECT_EQ(plan.pastedEvents, 6u) << c.label;
        ASSERT_EQ(pasteEvents(o, plan), PasteOutcome::Done);
        EXPECT_EQ(timesOf(trackEvents(0)), c.track0) << c.label;
        EXPECT_EQ(timesOf(trackEvents(1)), (std::vector<store::Tick>{1000})) << c.label;
    }
}

// Pasted events go before the track's own at equal times; "All tracks" shifts every track.
TEST_F(CutPaste, PastedEventsComeFirstAndAllTracksMove) {
    put(trackEvents(0), {{480, 0xB0, 1, 1, 0}});
    put(trackEvents(3), {{480, 0xB0, 3, 3, 0}});
    put(clipboard.tracks[0], {{0, 0xB0, 9, 9, 0}});
    put(clipboard.tracks[0], {{0, 0xB0, 8, 8, 0}});
    PasteOptions none = pasteAt(480, 1, HoleKind::None);
    ASSERT_EQ(pasteEvents(none, planPaste(none)), PasteOutcome::Done);
    EXPECT_EQ(events(trackEvents(0)),
              (std::vector<Ev>{{480, 0xB0, 9, 9, 0}, {480, 0xB0, 8, 8, 0}, {480, 0xB0, 1, 1, 0}}));
    store::releaseEventList(clipboard.tracks[0]);
    put(clipboard.tracks[0], {{0, 0xB0, 9, 9, 0}, {100, 0xB0, 9, 9, 0}});
    // Three copies of a clipboard 100 ticks long open a hole of 300, so the three events at 480 on
    // track 0 and the one on track 3 all end at 780.
    PasteOptions all = pasteAt(0, 3, HoleKind::AllTracks);
    ASSERT_EQ(pasteEvents(all, planPaste(all)), PasteOutcome::Done);
    EXPECT_EQ(timesOf(trackEvents(3)), (std::vector<store::Tick>{780}));
    EXPECT_EQ(timesOf(trackEvents(0)),
              (std::vector<store::Tick>{0, 100, 100, 200, 200, 300, 780, 780, 780}));
}

TEST_F(CutPaste, PasteToOneTrackGathersEveryEntry) {
    put(clipboard.tracks[2], notesAt({0, 50}));
    put(clipboard.tracks[7], notesAt({20}));
    PasteOptions o = pasteAt(100, 1, HoleKind::None);
    // With a single target the entries are merged by time: 0 and 50 from track 2 with 20 from
    // track 7 give 100, 120 and 150.
    o.oneTrack = 4;
    const PastePlan plan = planPaste(o);
    EXPECT_EQ(plan.targets, tracksOf({4}));
    ASSERT_EQ(pasteEvents(o, plan), PasteOutcome::Done);
    EXPECT_EQ(timesOf(trackEvents(4)), (std::vector<store::Tick>{100, 120, 150}));
    EXPECT_TRUE(store::isEmpty(trackEvents(2)));
    EXPECT_EQ(clipboard.tracks[2].count, 2);  // the clipboard stays for the next paste
}

// Legend: label, track count, clipboard times, start, repetitions, hole, the flags expected.
TEST_F(CutPaste, PlanRefusesWhatWouldPassTheLimits) {
    // The clipboard holds two events, so 50 repetitions on top of 65,435 events reach 65,535 and
    // 51 pass it. The last pasted event is at start + repetitions * clipboard length: from
    // 0xFFFFFF - 4000, four times 1000 lands exactly on the last time. With a hole the track's own
    // last event must fit too, and 0xFFFF00 has room for only 255 more ticks. The last case
    // multiplies to about 34 thousand million, more than 32 bits hold.
    const struct {
        const char* label;
        std::uint32_t trackEventCount;
        store::Tick trackLast;
        store::Tick clipLast;
        store::Tick start;
        std::uint32_t repetitions;
        HoleKind hole;
        bool tooMany;
        bool pastTime;
    } kCases[] = {
        {"fits", 100, 500, 10, 0, 10, HoleKind::SelectedTracks, false, false},
        {"65,535 exactly", 65435, 500, 10, 0, 50, HoleKind::None, false, false},
        {"one event too many", 65435, 500, 10, 0, 51, HoleKind::None, true, false},
        {"repetitions past the last time", 1, 0, 1000, 0xFFFFFF - 3999, 4, HoleKind::None, false,
         true},
        {"last pasted at the last time", 1, 0, 1000, 0xFFFFFF - 4000, 4, HoleKind::None, false,
         false},
        {"hole shifts a track past it", 1, 0xFFFF00, 1000, 100, 1, HoleKind::SelectedTracks, false,
         true},
        {"same without a hole", 1, 0xFFFF00, 1000, 100, 1, HoleKind::None, false, false},
        {"32767 x a long clipboard, 64-bit", 1, 0, 0xFFFFF, 0, 32767, HoleKind::None, false, true},
    };
    for (const auto& c : kCases) {
        tram::resetAllState();
        store::Event* e = store::resizeEventList(trackEvents(0), c.trackEventCount);
        ASSERT_NE(e, nullptr);
        for (std::uint32_t i = 0; i < c.trackEventCount; ++i) e[i] = {0, 0x90, 60, 64, 1};
        // The other events stay at 0, which keeps the track in time order. This is written before
        // put adds to the clipboard, since that may move the block e points to.
        e[c.trackEventCount - 1].time = c.trackLast;
        put(clipboard.tracks[0], notesAt({0, c.clipLast}));
        const PastePlan plan = planPaste(pasteAt(c.start, c.repetitions, c.hole));
        EXPECT_EQ(plan.isTooManyEvents, c.tooMany) << c.label;
        EXPECT_EQ(plan.isPastLastTime, c.pastTime) << c.label;
    }
}

}  // namespace
}  // namespace tram::edit
