/*
 * Runs the event view under scripted keys and checks the row text, the stored events, Now and the
 * bell. A test puts events into tracks, opens the view and sends keys through its loop until F10,
 * so results can be read between runs. The view's state sits in the globals views::eventView and
 * views::eventStreams, which tests also set, for example to choose the cursor's field. The follow
 * tests skip the loop and call followActiveView after moving Now.
 */
#include "views/event_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/term_session.h"
#include "screen/keyboard.h"
#include "store/heapmem.h"
#include "store/undo.h"
#include "store/work_changed.h"
#include "time/markers.h"
#include "views/event_streams.h"
#include "views/views_fixture.h"

namespace tram::test {
namespace {

using platform::scriptKey;
using platform::scriptKeys;

// The track counts from 0, while the view shows it from 1. The event's values are time, status,
// two data bytes and duration.
struct Placed {
    int track;
    store::Event event;
};

class EventViewTest : public ViewTest {
  protected:
    void put(std::initializer_list<Placed> events) {
        for (const Placed& p : events) {
            store::EventList& list = track(p.track).events;
            // Inserting at the count appends, so callers list a track's events in time order. A
            // failed assertion leaves put, not the test that called it.
            ASSERT_TRUE(store::insertEvent(list, list.count, p.event));
        }
        store::computeSongEnd();
    }
    void open() { ASSERT_TRUE(views::switchView(views::kEventView)); }
    // The keys, then F10, which the view hands back.
    void keys(std::initializer_list<int> codes) {
        for (int k : codes) scriptKey(k);
        scriptKey(keys::F10);
        ASSERT_EQ(runView(), keys::F10);
    }
    static store::Event at(int t, std::uint32_t index) {
        return store::eventAddress(track(t).events)[index];
    }
    // Columns 19-62 of a window row: the fields.
    static std::string fields(int windowRow) { return viewRow(windowRow).substr(19, 44); }
};

TEST_F(EventViewTest, HeaderRowsAndEndAll) {
    // 0xE2 is a wheel event on channel 3; its data bytes form the 14-bit value 0, shown less the
    // centre 8192. Tick 480 is one 4/4 measure, hence 2:01:000.
    put({{0, {0, 0x90, 60, 100, 120}}, {0, {480, 0xE2, 0, 0, 0}}});
    open();
    EXPECT_EQ(screenRowText(1).substr(1, 40), "                   TRK  CH  TIME        ");
    EXPECT_EQ(fields(0), "  1   1      1:01:000  Note    C 5 100   120");
    // A wheel value of -8192 (as recorded) shows as it is.
    EXPECT_EQ(fields(1), "  1   3      2:01:000  Wheel   -8192        ");
    EXPECT_EQ(fields(2), "             2:01:000  EndAll               ");
}

TEST(EventRows, ColumnsMapToFields) {
    // Legend: window column, the field a click there reaches (-1 none).
    const int kColumns[][2] = {{0, -1}, {18, -1}, {19, 0}, {22, 0}, {23, 1},  {27, 1},
                               {28, 2}, {41, 2},  {42, 3}, {49, 3}, {50, 4},  {53, 4},
                               {54, 5}, {57, 5},  {58, 6}, {62, 6}, {63, -1}, {77, -1}};
    for (const auto& c : kColumns) EXPECT_EQ(views::eventFieldAt(c[0]), c[1]) << c[0];
}

// The current track 0 stays in the list when track 3 is selected. Merging goes by time: tick 5 of
// track 3 comes before tick 10 of track 0, so the rows read 4, then 1.
TEST_F(EventViewTest, WithNoSelectionOnlyTheCurrentTrackShowsAndSelectingMerges) {
    put({{0, {10, 0x90, 60, 1, 1}}, {3, {5, 0xC0, 9, 0, 0}}});
    open();
    EXPECT_EQ(fields(0).substr(0, 3), "  1");
    EXPECT_EQ(fields(1).substr(23, 6), "EndAll");
    ASSERT_TRUE(views::switchView(views::kTrackView));
    store::setSelected(3, true);
    open();
    EXPECT_EQ(fields(0).substr(0, 3), "  4");
    EXPECT_EQ(fields(1).substr(0, 3), "  1");
}

TEST_F(EventViewTest, HomeOnAnEmptySongShowsOnlyEndAll) {
    // No put runs here to compute the song end, so it is set by hand; EndAll then falls on
    // 1:01:000.
    store::trackTable.songEnd = 0;
    time::setNow(960);
    open();
    keys({keys::Home});
    EXPECT_EQ(fields(0).substr(9, 20), "    1:01:000  EndAll");
    EXPECT_EQ(viewRow(1), std::string(78, ' '));
    EXPECT_EQ(time::nowTick(), 0u);
}

// Now takes the time of the row the cursor reaches. From key 60, Down gives key 62 at the same
// tick 100; two more give key 64 and then EndAll in row 3, both at tick 200.
TEST_F(EventViewTest, UpAndDownMoveNowWithoutRebuilding) {
    put({{0, {100, 0x90, 60, 1, 1}}, {0, {100, 0x90, 62, 1, 1}}, {0, {200, 0x90, 64, 1, 1}}});
    open();
    keys({keys::Down});
    EXPECT_EQ(time::nowTick(), 100u);
    EXPECT_EQ(views::cursorEvent()->data1, 62);  // a rebuild at 100 would go back to 60
    keys({keys::Down, keys::Down});
    EXPECT_TRUE(views::eventStreams.isAtEndAll);
    EXPECT_EQ(time::nowTick(), 200u);  // the song end
    keys({keys::Down});                // nothing below EndAll
    EXPECT_EQ(views::eventView.cursorRow, 3);
    keys({keys::Up});
    EXPECT_EQ(views::cursorEvent()->data1, 64);
}

// All events share tick 480, so Now cannot tell them apart and paging has to count events: 0, 15,
// 30.
TEST_F(EventViewTest, PageDownPassesManyEventsAtOneTick) {
    for (int i = 0; i < 40; ++i) put({{0, {480, 0xB0, static_cast<std::uint8_t>(i), 0, 0}}});
    open();
    keys({keys::PgDn});
    EXPECT_EQ(views::cursorEvent()->data1, 15);
    keys({keys::PgDn});
    EXPECT_EQ(views::cursorEvent()->data1, 30);
    EXPECT_EQ(views::eventView.bar.value, 30u);
}

// ']' adds 15, '[' takes 15 and '-' takes 1. A step that would leave 1..65534 is refused, not
// shortened: 65520 + 15 = 65535 stays at 65520, and 15 - 15 = 0 stays at 15.
TEST_F(EventViewTest, StepLimitsOfTheDurationField) {
    // Legend: duration, key, duration afterwards.
    const struct {
        std::uint16_t from;
        int key;
        std::uint16_t to;
    } kCases[] = {{65520, ']', 65520}, {65519, ']', 65534}, {1, '-', 1},
                  {2, '-', 1},         {16, '[', 1},        {15, '[', 15}};
    put({{0, {0, 0x90, 60, 64, 0}}});
    open();
    views::eventView.cursorField = views::kDurationField;
    for (const auto& c : kCases) {
        store::eventAddress(track(0).events)->duration = c.from;
        keys({c.key});
        EXPECT_EQ(at(0, 0).duration, c.to) << c.from << " " << static_cast<char>(c.key);
    }
    keys({keys::Return, '0', keys::Return});  // typed, 0 is allowed
    EXPECT_EQ(at(0, 0).duration, 0);
}

TEST_F(EventViewTest, ANoteTurnedIntoAPatchKeepsItsKeyAndClampsTheField) {
    put({{0, {0, 0x93, 61, 64, 10}}});
    open();
    views::eventView.cursorField = views::kKindField;
    // Three steps raise the upper half of the status from 9 to C and leave channel nibble 3. A
    // patch has one data value, so three Right presses still end on the first data field.
    keys({'+', '+', '+', keys::Right, keys::Right, keys::Right});
    EXPECT_EQ(at(0, 0).status, 0xC3u);
    EXPECT_EQ(fields(0).substr(23, 14), "Patch    61   ");
    EXPECT_EQ(views::eventView.cursorField, views::kFirstDataField);
}

TEST_F(EventViewTest, EditsClearUndoMarkTheWorkAndAskForTheChase) {
    put({{0, {0, 0x90, 60, 64, 10}}});
    ASSERT_TRUE(store::saveTracksForUndo(store::selectedAndCurrentTracks(), "Quantize"));
    time::takeMovedMark();
    open();
    // The mark is taken again after opening, so that the one found at the end comes from the edit.
    time::takeMovedMark();
    views::eventView.cursorField = views::kSecondDataField;
    keys({'+'});
    EXPECT_EQ(at(0, 0).data2, 65);
    EXPECT_FALSE(store::isUndoAvailable());
    EXPECT_TRUE(store::isWorkChanged());
    EXPECT_TRUE(time::takeMovedMark());
}

TEST_F(EventViewTest, TimePlusRefusesTheLast24BitTick) {
    put({{0, {store::kMaxEventTime, 0x90, 60, 64, 10}}});
    time::setNow(store::kMaxEventTime);
    open();
    views::eventView.cursorField = views::kTimeField;
    // Bells are counted in two places, the headless terminal and the platform; the sum rises
    // whichever of them rings.
    const int bells = headlessTerminal().bells + platform::bellCount();
    keys({'+'});
    EXPECT_EQ(at(0, 0).time, store::kMaxEventTime);
    EXPECT_GT(headlessTerminal().bells + platform::bellCount(), bells);
}

TEST_F(EventViewTest, InsertAndPutBackRefuseANowPastTheLastEventTime) {
    time::setNow(store::kMaxEventTime + 1);
    open();
    const int bells = headlessTerminal().bells + platform::bellCount();
    keys({keys::Ins});
    EXPECT_EQ(track(0).events.count, 0);
    // Nothing was deleted here, so the flag is set by hand to give '.' something to put back; its
    // refusal is the second bell.
    views::eventView.hasDeletedEvent = true;
    keys({'.'});
    EXPECT_EQ(track(0).events.count, 0);
    EXPECT_GE(headlessTerminal().bells + platform::bellCount(), bells + 2);
}

TEST_F(EventViewTest, InsertWithoutMemorySaysSoAndChangesNothing) {
    // Two events fill their 16-byte paragraph: a third needs a new one.
    put({{0, {0, 0x90, 60, 64, 10}}, {0, {5, 0x90, 60, 64, 10}}});
    open();
    std::vector<store::Handle> filler;
    // Blocks of 4096 bytes are taken until one fails, then 16-byte ones use up the rest, so that
    // not even one paragraph stays free.
    for (const std::uint32_t bytes : {4096u, 16u})
        for (store::Handle h; store::isLiveHandle(h = store::allocateBlock(bytes));)
            filler.push_back(h);
    scriptKey(keys::Ins);
    scriptKey(keys::Return);  // acknowledges the error
    scriptKey(keys::F10);
    EXPECT_EQ(runView(), keys::F10);
    EXPECT_TRUE(wasReported("Not enough memory"));
    EXPECT_EQ(track(0).events.count, 2);
    for (store::Handle h : filler) store::releaseBlock(h);
}

TEST_F(EventViewTest, WithoutWindowMemoryTheViewDoesNotOpen) {
    std::vector<store::Handle> filler;
    for (const std::uint32_t bytes : {4096u, 16u})
        for (store::Handle h; store::isLiveHandle(h = store::allocateBlock(bytes));)
            filler.push_back(h);
    EXPECT_FALSE(views::eventViewOperations().open());
    EXPECT_TRUE(wasReported("Out of window memory"));
    EXPECT_FALSE(views::eventView.isOpen);
    for (store::Handle h : filler) store::releaseBlock(h);
}

TEST_F(EventViewTest, FollowWalksDownAndStopsOnEndAllWhenNowPassesTheEnd) {
    put({{0, {0, 0x90, 60, 1, 1}}, {0, {100, 0x90, 62, 1, 1}}, {0, {300, 0x90, 64, 1, 1}}});
    open();
    time::advanceNow(150);
    views::followActiveView();
    EXPECT_EQ(views::cursorEvent()->data1, 64);
    EXPECT_EQ(views::eventView.cursorRow, 2);
    EXPECT_EQ(time::nowTick(), 150u);  // the walk does not move Now
    time::advanceNow(10000);           // far past the song end: one jump, no endless walk
    views::followActiveView();
    EXPECT_TRUE(views::eventStreams.isAtEndAll);
    views::followActiveView();
    EXPECT_TRUE(views::eventStreams.isAtEndAll);
    time::setNow(50);  // Now went back (a rewind): rebuilt there
    views::followActiveView();
    EXPECT_EQ(views::cursorEvent()->data1, 62);
}

TEST_F(EventViewTest, FollowJumpsToNowWhenFarAheadAndDoesNothingUnderScrollLock) {
    for (int i = 0; i < 10; ++i)
        put({{0, {static_cast<store::Tick>(i * 200), 0x90, static_cast<std::uint8_t>(i), 1, 1}}});
    open();
    // Scroll Lock holds the cursor on key 0 with Now at 1000. Once released, follow goes to key 5,
    // as 5 * 200 = 1000; row 0 shows a rebuild, since a walk would end in row 5.
    screen::keyboard.isScrollLock = true;
    time::advanceNow(1000);
    views::followActiveView();
    EXPECT_EQ(views::cursorEvent()->data1, 0);
    screen::keyboard.isScrollLock = false;
    views::followActiveView();
    EXPECT_EQ(views::cursorEvent()->data1, 5);
    EXPECT_EQ(views::eventView.cursorRow, 0);
}

}  // namespace
}  // namespace tram::test
