#include "views/event_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/track_table.h"
#include "support/test_state.h"

namespace tram::test {
namespace {

using views::eventStreams;

struct Placed {
    int track;  // 0-255
    store::Tick time;
    std::uint8_t data1;  // tags the event
};

// Puts each track's events in the order given (callers give them sorted).
void fill(const std::vector<Placed>& events) {
    for (const Placed& p : events) {
        store::EventList& list = store::trackTable.tracks[static_cast<std::size_t>(p.track)].events;
        ASSERT_TRUE(store::insertEvent(list, list.count, {p.time, 0x90, p.data1, 64, 10}));
    }
    store::computeSongEnd();
}

// The cursor as text: "tag" or "EndAll".
std::string at() {
    const store::Event* e = views::cursorEvent();
    return e == nullptr ? "EndAll" : std::to_string(e->data1);
}

// Every event from the cursor on, stepping forward, as tags.
std::string walkForward() {
    std::string out = at();
    while (views::stepForward()) out += " " + at();
    return out;
}

std::string walkBack() {
    std::string out = at();
    while (views::stepBack()) out += " " + at();
    return out;
}

class EventStreamsTest : public StateTest {};

TEST_F(EventStreamsTest, OnlySelectedTracksAndTheCurrentOneTakePart) {
    fill({{0, 10, 1}, {1, 20, 2}, {4, 30, 5}, {6, 5, 7}});
    store::setCurrentTrack(1);
    views::buildStreams(0);
    EXPECT_EQ(walkForward(), "2 EndAll");
    store::setSelected(4, true);
    store::setSelected(6, true);
    views::buildStreams(0);
    ASSERT_EQ(eventStreams.count, 3);
    EXPECT_EQ(eventStreams.streams[0].track, 1);
    EXPECT_EQ(eventStreams.streams[2].track, 6);
    EXPECT_EQ(walkForward(), "7 2 5 EndAll");
    EXPECT_EQ(views::streamEventTotal(), 3u);
}

TEST_F(EventStreamsTest, EqualTimesGoByTrackForwardAndBack) {
    // Track 2 and 7 (1 and 6 inside) at 480; two events of one track at 960 keep list order.
    fill({{1, 480, 21}, {6, 480, 71}, {6, 960, 72}, {6, 960, 73}, {1, 960, 22}});
    store::setCurrentTrack(1);
    store::setSelected(6, true);
    views::buildStreams(0);
    EXPECT_EQ(walkForward(), "21 71 22 72 73 EndAll");
    EXPECT_EQ(walkBack(), "EndAll 73 72 22 71 21");
}

TEST_F(EventStreamsTest, BuildPutsTheCursorOnTheFirstEventAtOrAfterT) {
    fill({{0, 100, 1}, {0, 300, 3}, {2, 200, 2}, {2, 300, 4}});
    store::setSelected(2, true);
    // Legend: build time, the cursor's event, its ordinal (events before it).
    const struct {
        store::Tick t;
        const char* cursor;
        std::uint32_t ordinal;
    } kCases[] = {{0, "1", 0}, {101, "2", 1}, {300, "3", 2}, {301, "EndAll", 4}};
    for (const auto& c : kCases) {
        views::buildStreams(c.t);
        EXPECT_EQ(at(), c.cursor) << c.t;
        EXPECT_EQ(views::cursorOrdinal(), c.ordinal) << c.t;
        EXPECT_EQ(eventStreams.isAtEndAll, std::string(c.cursor) == "EndAll") << c.t;
    }
}

TEST_F(EventStreamsTest, EndAllIsOneStepPastTheLastEventAndNoFurther) {
    fill({{0, 10, 1}, {3, 10, 4}});
    store::setSelected(3, true);
    views::buildStreams(0);
    EXPECT_TRUE(views::stepForward());
    EXPECT_TRUE(views::stepForward());
    EXPECT_EQ(at(), "EndAll");
    EXPECT_FALSE(views::stepForward());
    EXPECT_EQ(at(), "EndAll");
    // Up from EndAll reaches the last event: the latest time, the highest track on ties.
    EXPECT_TRUE(views::stepBack());
    EXPECT_EQ(at(), "4");
}

TEST_F(EventStreamsTest, AnEmptySongHasOnlyEndAll) {
    views::buildStreams(0);
    EXPECT_TRUE(eventStreams.isAtEndAll);
    EXPECT_FALSE(views::stepForward());
    EXPECT_FALSE(views::stepBack());
    EXPECT_EQ(views::cursorOrdinal(), 0u);
}

TEST_F(EventStreamsTest, PlacingTheCursorOnAnEventPositionsTheOtherStreamsAroundIt) {
    fill({{0, 50, 1}, {1, 50, 2}, {1, 60, 3}, {2, 50, 4}, {2, 70, 5}});
    store::setSelected(0, true);
    store::setSelected(1, true);
    store::setSelected(2, true);
    views::buildStreams(0);
    views::placeCursorAt(1, 0);  // track 2's event at 50: after track 1's, before track 3's
    EXPECT_EQ(at(), "2");
    EXPECT_EQ(views::cursorOrdinal(), 1u);
    EXPECT_EQ(walkForward(), "2 4 3 5 EndAll");
}

TEST_F(EventStreamsTest, ChoosingAfreshAfterADeleteKeepsTimeOrder) {
    fill({{0, 10, 1}, {0, 40, 3}, {1, 20, 2}});
    store::setSelected(1, true);
    views::buildStreams(0);
    ASSERT_TRUE(views::stepForward());  // on 2 (track 2)
    ASSERT_TRUE(views::stepBack());     // on 1 (track 1)
    store::deleteEvent(store::trackTable.tracks[0].events, 0);
    views::chooseCurrentStream();
    EXPECT_EQ(walkForward(), "2 3 EndAll");
}

}  // namespace
}  // namespace tram::test
