/*
 * Checks when an event filter lets a single event through, and what a reset puts into the filter
 * being edited. The table pairs a filter, either reset or reset with a small change, and a
 * hand-made event with the answer expected from eventPasses(). Beat and tick criteria depend on
 * the meter map as well as the event, so the meter test changes the map before it filters. The
 * last test works on the shared eventFilters.editing instead of a local copy.
 */
#include "edit/event_filter.h"

#include <gtest/gtest.h>

#include "support/test_state.h"
#include "time/meter_map.h"

namespace tram::edit {
namespace {

using store::Event;

class EventFilterTest : public test::StateTest {};

// Starting from a reset filter keeps a case down to what it changes. The parameter is a plain
// function pointer, so the lambdas must not capture.
EventFilter with(void (*change)(EventFilter&)) {
    EventFilter f = resetFilter();
    change(f);
    return f;
}

// Each case: what it shows, the filter, the event, whether it passes.
struct PassCase {
    const char* label;
    EventFilter filter;
    Event event;
    bool passes;
};

TEST_F(EventFilterTest, EventPasses) {
    const EventFilter reset = resetFilter();
    const PassCase kCases[] = {
        {"reset: note key 0", reset, {0, 0x90, 0, 64, 10}, true},
        {"reset: note key 108", reset, {0, 0x90, 108, 64, 10}, true},
        {"reset: note key 110 fails", reset, {0, 0x90, 110, 64, 10}, false},
        {"reset: duration 0 fails", reset, {0, 0x90, 60, 64, 0}, false},
        {"reset: duration 65535 passes", reset, {0, 0x90, 60, 64, 65535}, true},
        {"reset: wheel top", reset, {0, 0xE0, 127, 127, 0}, true},
        {"min above max: 60..48 passes 48",
         with([](EventFilter& f) {
             // A criterion is written as min, max, Not. Bounds given in reverse still span 48 to
             // 60, both ends included.
             f.criteria[kNoteKey] = {60, 48, 0};
         }),
         {0, 0x90, 48, 64, 1},
         true},
        {"min above max: 60..48 passes 60",
         with([](EventFilter& f) {
             f.criteria[kNoteKey] = {60, 48, 0};
         }),
         {0, 0x90, 60, 64, 1},
         true},
        {"min above max: 61 fails",
         with([](EventFilter& f) {
             f.criteria[kNoteKey] = {60, 48, 0};
         }),
         {0, 0x90, 61, 64, 1},
         false},
        {"not channel 1 (stored 0-0): channel 1 fails",
         with([](EventFilter& f) {
             // Channels are stored from 0 in the low four bits of the status: 0x90 is channel 1,
             // 0x91 channel 2, 0xBF channel 16. With Not set, the range 0-0 refuses channel 1 and
             // lets the others pass.
             f.criteria[kChannel] = {0, 0, 1};
         }),
         {0, 0x90, 60, 64, 1},
         false},
        {"not channel 1: channel 2 passes",
         with([](EventFilter& f) {
             f.criteria[kChannel] = {0, 0, 1};
         }),
         {0, 0x91, 60, 64, 1},
         true},
        {"not channel 1: channel 16 passes",
         with([](EventFilter& f) {
             f.criteria[kChannel] = {0, 0, 1};
         }),
         {0, 0xBF, 7, 1, 0},
         true},
        {"C? passes C2 whatever max says",
         with([](EventFilter& f) {
             // 0x80 plus a pitch class matches a note name across octaves: 24 = 2 x 12 is a C. Not
             // is set here as well as a max of 5, and neither stops the match.
             f.criteria[kNoteKey] = {0x80, 5, 1};
         }),
         {0, 0x90, 24, 64, 1},
         true},
        {"C? passes C10",
         with([](EventFilter& f) {
             f.criteria[kNoteKey] = {0x80, 5, 0};
         }),
         {0, 0x90, 120, 64, 1},
         true},
        {"C? refuses C#",
         with([](EventFilter& f) {
             f.criteria[kNoteKey] = {0x80, 127, 0};
         }),
         {0, 0x90, 61, 64, 1},
         false},
        {"E? on key aftertouch",
         with([](EventFilter& f) {
             f.criteria[kKeyAftKey] = {0x84, 0, 0};
         }),
         {0, 0xA0, 52, 9, 0},
         true},
        {"sysex passes with every kind off",
         with([](EventFilter& f) { f.kinds = 0; }),
         {0, 0xF0, 3, 0, 0},
         true},
        {"sysex still needs its channel nibble to pass",
         with([](EventFilter& f) {
             f.kinds = 0;
             // The low four bits of 0xF0 are 0, so a range starting at 1 refuses the event
             // although the kind bits do not apply to it.
             f.criteria[kChannel] = {1, 15, 0};
         }),
         {0, 0xF0, 3, 0, 0},
         false},
        {"note kind off",
         with([](EventFilter& f) { f.kinds = kResetKinds & ~kPassNote; }),
         {0, 0x90, 60, 64, 1},
         false},
        {"controller number range",
         with([](EventFilter& f) {
             f.criteria[kControlNumber] = {7, 7, 0};
         }),
         {0, 0xB0, 10, 64, 0},
         false},
        {"patch kind only: patch passes",
         with([](EventFilter& f) { f.kinds = kPassPatch; }),
         {0, 0xC3, 5, 0, 0},
         true},
        {"patch kind only: channel pressure fails",
         with([](EventFilter& f) { f.kinds = kPassPatch; }),
         {0, 0xD3, 5, 0, 0},
         false},
        {"wheel centre excluded by not",
         with([](EventFilter& f) {
             // A wheel value joins two 7-bit halves, data2 being the high one: 64 x 128 + 0 =
             // 8192, the one value that Not refuses here.
             f.criteria[kWheelValue] = {8192, 8192, 1};
         }),
         {0, 0xE0, 0, 64, 0},
         false},
        {"duration range read unsigned: 40000 in 30000..50000",
         with([](EventFilter& f) {
             // 50000 does not fit a signed 16-bit field and is held as -15536; a signed comparison
             // would find nothing between the bounds.
             f.criteria[kNoteDuration] = {30000, static_cast<std::int16_t>(50000), 0};
         }),
         {0, 0x90, 60, 64, 40000},
         true},
        {"beat 2 only: tick 120 is beat 2",
         with([](EventFilter& f) {
             // A measure here is four beats of 120 ticks, so tick 120 opens beat 2 and tick 480
             // opens beat 1 of the next measure.
             f.criteria[kBeat] = {2, 2, 0};
         }),
         {120, 0x90, 60, 64, 1},
         true},
        {"beat 2 only: tick 480 is beat 1",
         with([](EventFilter& f) {
             f.criteria[kBeat] = {2, 2, 0};
         }),
         {480, 0x90, 60, 64, 1},
         false},
        {"tick 0 only: 610 is tick 10",
         with([](EventFilter& f) {
             f.criteria[kTick] = {0, 0, 0};
         }),
         {610, 0x90, 60, 64, 1},
         false},
    };
    for (const PassCase& c : kCases) EXPECT_EQ(eventPasses(c.event, c.filter), c.passes) << c.label;
}

// In 3/4, tick 480 is the second measure's second beat.
TEST_F(EventFilterTest, BeatFollowsTheMeterMap) {
    ASSERT_EQ(time::setMeterAtMeasure(1, 3, 2), time::MapEditResult::Done);
    EventFilter f = resetFilter();
    f.criteria[kBeat] = {2, 2, 0};
    // Measures now last 360 ticks: 480 - 360 = 120 is beat 2, while 360 opens a measure. In 4/4,
    // 480 would be beat 1.
    EXPECT_TRUE(eventPasses({480, 0x90, 60, 64, 1}, f));
    EXPECT_FALSE(eventPasses({360, 0x90, 60, 64, 1}, f));
}

TEST_F(EventFilterTest, StartsResetAndResetsBack) {
    eventFilters.editing.kinds = 0;
    resetEventFilter();
    EXPECT_EQ(eventFilters.editing.kinds, 0xFF);
    EXPECT_EQ(eventFilters.editing.criteria[kNoteKey].max, 108);
    // The maximum is a signed 16-bit field holding -1, so it needs the cast to compare equal to
    // 65535.
    EXPECT_EQ(static_cast<std::uint16_t>(eventFilters.editing.criteria[kNoteDuration].max), 65535);
    EXPECT_EQ(eventFilters.editing.criteria[kWheelValue].max, 16384);
    EXPECT_EQ(eventFilters.editing.criteria[kTick].max, 479);
}

}  // namespace
}  // namespace tram::edit
