/*
 * Checks how From, Now and Thru move and what each move sets off. The first tests work on the
 * markers alone: dragging, measure targets, the end of the song, and marks that a take call reads
 * and clears. MarkersSendTest adds a logging port, so its tests can compare the exact tempo and
 * meter bytes that moving Now sends out.
 */
#include "time/markers.h"

#include <gtest/gtest.h>

#include "command_log_port.h"
#include "mpu/mpu_commands.h"
#include "store/track_table.h"
#include "support/test_state.h"
#include "time/meter_map.h"
#include "time/refresh_requests.h"
#include "time/tempo_map.h"

namespace tram::time {
namespace {

class MarkersTest : public test::StateTest {};

TEST_F(MarkersTest, FromAndThruKeepTheirOrder) {
    setThru(300);
    setNow(700);
    setFrom(nowTick());  // From = Now after Thru drags Thru along
    EXPECT_EQ(markers.from, 700u);
    EXPECT_EQ(markers.thru, 700u);
    setThru(200);  // Thru before From drags From back
    EXPECT_EQ(markers.from, 200u);
    EXPECT_EQ(markers.thru, 200u);
    setThru(900);
    EXPECT_EQ(markers.from, 200u);
    EXPECT_TRUE(takeViewsRedraw());
}

// A 4/4 measure is 480 ticks. Going back lands on a measure's first tick (500 gives 480, 480 gives
// 0). Going forward lands on a last tick (500 gives 959), and from a last tick on the next one
// (959 gives 1439). The highest tick stays where it is.
TEST_F(MarkersTest, MeasureGotoTargetsInFourFour) {
    const std::pair<Tick, Tick> previous[] = {{500, 480}, {480, 0}, {0, 0}, {959, 480}};
    for (const auto& [from, want] : previous)
        EXPECT_EQ(previousMeasurePosition(from), want) << from;
    const std::pair<Tick, Tick> next[] = {
        {500, 959}, {959, 1439}, {0, 479}, {0xFFFFFFFF, 0xFFFFFFFF}};
    for (const auto& [from, want] : next) EXPECT_EQ(nextMeasurePosition(from), want) << from;
    setNow(500);
    gotoNextMeasure();
    EXPECT_EQ(nowTick(), 959u);
    gotoNextMeasure();
    EXPECT_EQ(nowTick(), 1439u);
    gotoPreviousMeasure();
    EXPECT_EQ(nowTick(), 960u);
}

TEST_F(MarkersTest, GotoEndOfAnEmptySongIsZero) {
    setNow(1234);
    gotoEnd();
    EXPECT_EQ(nowTick(), 0u);
}

TEST_F(MarkersTest, GotoEndAndThruFollowTheLastEvent) {
    store::Event note;
    note.time = 5000;
    note.status = 0x90;
    // The only event is in track 3, so the end has to be sought beyond the first track.
    ASSERT_TRUE(store::insertEvent(store::trackTable.tracks[3].events, 0, note));
    gotoEnd();
    EXPECT_EQ(nowTick(), 5000u);
    setThruToEnd();
    EXPECT_EQ(markers.thru, 5000u);
}

TEST_F(MarkersTest, MovedMarkAndClockAdvance) {
    EXPECT_FALSE(takeMovedMark());
    setNow(10);
    EXPECT_TRUE(takeMovedMark());
    EXPECT_FALSE(takeMovedMark());
    advanceNow(5);  // the clock moves Now without marking it moved
    EXPECT_EQ(nowTick(), 15u);
    EXPECT_FALSE(takeMovedMark());
}

TEST_F(MarkersTest, DisplayRedrawsOnlyWhatChanged) {
    // The first take reports all three and clears them, which is why setThru(50) leaves only Thru
    // to report.
    const MarkerDisplayChanges first = takeMarkerDisplayChanges();
    EXPECT_TRUE(first.from && first.now && first.thru);
    setThru(50);
    const MarkerDisplayChanges thruOnly = takeMarkerDisplayChanges();
    EXPECT_FALSE(thruOnly.from || thruOnly.now);
    EXPECT_TRUE(thruOnly.thru);
    setNow(7);
    EXPECT_TRUE(takeMarkerDisplayChanges().now);
    invalidateMarkerDisplays();
    const MarkerDisplayChanges forced = takeMarkerDisplayChanges();
    EXPECT_TRUE(forced.from && forced.now && forced.thru);
}

class MarkersSendTest : public MarkersTest {
  protected:
    void SetUp() override {
        MarkersTest::SetUp();
        test::attachPort(port);
    }
    void TearDown() override {
        // The port is a member of the fixture, so it must be detached before the fixture is
        // destroyed.
        MarkersTest::TearDown();
        test::detachPort();
    }
    test::CommandLogPort port;
};

TEST_F(MarkersSendTest, SetNowSendsTempoAndMeterOnlyWhenTheyChange) {
    ASSERT_EQ(insertTempoChange(960, 140, false), MapEditResult::Done);
    ASSERT_EQ(setMeterInForce(0, 4, 2, false), MapEditResult::Done);
    ASSERT_EQ(setMeterAtMeasure(2, 3, 2), MapEditResult::Done);
    port.clear();
    setNow(0);    // tempo 100, 4/4 (the metronome was last told 3/4)
    setNow(100);  // nothing new
    setNow(960);  // tempo 140, 3/4
    // Whole lists are compared, so a repeat sent by setNow(100) would show as an extra 100 or 4.
    EXPECT_EQ(port.dataOf(0xE0), (std::vector<std::uint8_t>{100, 140}));
    EXPECT_EQ(port.dataOf(0xE6), (std::vector<std::uint8_t>{4, 3}));
}

TEST_F(MarkersSendTest, ResyncSendsTempoAndMeterAtNowForced) {
    ASSERT_EQ(insertTempoChange(480, 90, false), MapEditResult::Done);
    setNow(500);
    // Emptied after the move to 500, so the bytes below can only come from the resync.
    port.clear();
    ASSERT_TRUE(mpu::mpuResync());
    EXPECT_EQ(port.dataOf(0xE0), (std::vector<std::uint8_t>{90}));
    EXPECT_EQ(port.dataOf(0xE6), (std::vector<std::uint8_t>{4}));
    EXPECT_EQ(port.dataOf(0xE4), (std::vector<std::uint8_t>{24}));
}

}  // namespace
}  // namespace tram::time
