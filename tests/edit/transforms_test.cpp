/*
 * Checks the transforms that rewrite a selected stretch of a track: quantizing, length scaling,
 * sliding, mirroring, transposing, velocity lines and controller fills. A test puts events on the
 * first track, describes the tracks, time range and optional filter with over(), runs one
 * transform and reads the track back from the store. The comparisons cover the order of events as
 * well as their values, because moving a time can carry an event past its neighbours. Events
 * outside the range are placed in several tests to show that they stay as they were.
 */
#include "edit/transforms.h"

#include <gtest/gtest.h>

#include <vector>

#include "edit/edit_song.h"
#include "support/test_state.h"
#include "time/meter_map.h"

namespace tram::edit {
namespace {

using test::Ev;
using test::events;
using test::put;
using test::timesOf;
using test::trackEvents;
using test::tracksOf;

class Transforms : public test::StateTest {};

// Both ends of the range are included. Without a filter the choice of events is left to the
// transform: quantizing takes notes, while length scaling and mirroring move other events too.
Selection over(store::Tick from, store::Tick thru, const EventFilter* filter = nullptr) {
    return {tracksOf({0}), from, thru, filter};
}

Ev note(store::Tick t, std::uint16_t duration = 10, std::uint8_t key = 60,
        std::uint8_t velocity = 64) {
    return {t, 0x90, key, velocity, duration};
}

// Worked example: resolution 120; starts 59 -> 0, 60 -> 120 (a tie goes later),
// 61 -> 120; durations 50 -> 119, 130 -> 119, 180 -> 239.
TEST_F(Transforms, QuantizeStartsAndDurations) {
    // A duration is rounded to a multiple of 120, at least one, and then made a tick shorter: 50
    // becomes 120 - 1, and 180 is a tie that goes up to 240 - 1.
    put(trackEvents(0), {note(59, 50), note(60, 130), note(61, 180)});
    const TransformResult r = quantizeEvents(over(0, 1000), 120, true, true);
    EXPECT_TRUE(r.haveTimesChanged);
    EXPECT_EQ(events(trackEvents(0)),
              (std::vector<Ev>{note(0, 119), note(120, 119), note(120, 239)}));
}

// Without a filter only notes move; the re-sort is stable, so the note moved to
// 120 stays before the controller it was before; 65,535 is nearer 65,520 than 65,640.
TEST_F(Transforms, QuantizeChoosesNotesKeepsOrderAndSaturates) {
    // The last note is at 16777214, and its nearest multiple of 120 is 139810 x 120 = 16777200,
    // below it, so rounding does not push it past the largest time.
    put(trackEvents(0), {{100, 0xB0, 1, 0, 0},
                         {110, 0xB0, 2, 0, 0},
                         note(115, 65535),
                         {120, 0xB0, 3, 0, 0},
                         note(0xFFFFFE)});
    quantizeEvents(over(0, 0xFFFFFF), 120, true, true);
    EXPECT_EQ(events(trackEvents(0)), (std::vector<Ev>{{100, 0xB0, 1, 0, 0},
                                                       {110, 0xB0, 2, 0, 0},
                                                       note(120, 65519),
                                                       {120, 0xB0, 3, 0, 0},
                                                       note(16777200, 119)}));
}

// f = percent / 100 as a double: 50 % from 0 moves 101 to floor(50.5 + 0.5) = 51
// and a duration of 3 to floor(1.5 + 0.5) = 2.
TEST_F(Transforms, LengthScalesFromFromAndRounds) {
    // The controller moves from 200 to 100 but keeps its last field at 3: durations are scaled for
    // notes, not for other events.
    put(trackEvents(0), {note(101, 3), {200, 0xB0, 7, 1, 3}});
    lengthEvents(over(0, 1000), 50, true, true);
    EXPECT_EQ(events(trackEvents(0)), (std::vector<Ev>{note(51, 2), {100, 0xB0, 7, 1, 3}}));
}

// 400 %: 200 goes to 100 + floor(100 x 4.0 + 0.5) = 500, onto the note at 500,
// and stays before it (it came first); 40,000 x 4 saturates at 65,535.
TEST_F(Transforms, LengthAboveAHundredPassesLaterEventsAndSaturates) {
    // Offsets are measured from 100, so the first note stays put and only its duration grows. The
    // note at 500 is outside the range and keeps its duration of 10.
    put(trackEvents(0), {note(100, 40000), note(200, 10, 61), note(500, 10, 62)});
    lengthEvents(over(100, 200), 400, true, true);
    EXPECT_EQ(events(trackEvents(0)),
              (std::vector<Ev>{note(100, 65535), note(500, 40, 61), note(500, 10, 62)}));
}

// From in measure 3 (tick 1000 = 3:1:040), -5 measures is clamped to measure 1.
TEST_F(Transforms, SlideByMeasuresKeepsBeatAndTick) {
    // A measure is 480 ticks, so tick 1000 is 40 ticks into measure 3. Going back to measure 1
    // leaves it at 40, a slide of -960. A slide in plain ticks is limited by time 0 instead, hence
    // -1000 for -5000.
    EXPECT_EQ(slideTicks(1000, -5, true), -960);
    EXPECT_EQ(slideTicks(1000, 2, true), 960);
    EXPECT_EQ(slideTicks(1000, -5000, false), -1000);
    EXPECT_EQ(slideTicks(1000, -40, false), -40);
    put(trackEvents(0), {note(1000), note(1100), note(5000)});
    slideEvents(over(1000, 2000), -960);
    EXPECT_EQ(timesOf(trackEvents(0)), (std::vector<store::Tick>{40, 140, 5000}));
}

TEST_F(Transforms, SlideRefusesToPassTheLastTime) {
    put(trackEvents(0), {note(100), note(0xFFFF00)});
    // The note at 0xFFFF00 is outside this range and does not limit the slide. In the next two
    // checks it does: 0x100 would take it to 0x1000000, one past the last time, and 0xFF takes it
    // exactly to 0xFFFFFF.
    EXPECT_TRUE(canSlide(over(0, 200), 0xFF00));
    EXPECT_FALSE(canSlide(over(0, 0xFFFFFF), 0x100));
    EXPECT_TRUE(canSlide(over(0, 0xFFFFFF), 0xFF));
}

TEST_F(Transforms, RetrogradeMirrorsTheRange) {
    // A time t becomes from + thru - t: 100 goes to 860 and 300 to 660, which swaps the two
    // events. The duration plays no part in the new time.
    put(trackEvents(0), {note(100, 5), {300, 0xC0, 1, 0, 0}, note(2000)});
    retrogradeEvents(over(0, 960));
    EXPECT_EQ(events(trackEvents(0)),
              (std::vector<Ev>{{660, 0xC0, 1, 0, 0}, note(860, 5), note(2000)}));
}

// Legend: label, key, amount, harmonic, tonic, the key stored.
TEST_F(Transforms, TransposedKeys) {
    // Above 127, the result is stored as 108 plus its pitch class: 137 = 11 x 12 + 5 gives 113,
    // not 125. Harmonic amounts count scale steps, seven to the octave, so +127 is 18 octaves and
    // one step, and 120 + 216 + 2 = 338 is folded to 110. Harmonic moves that fall below 0 give
    // back the pitch class of the starting key.
    const struct {
        const char* label;
        int key, amount;
        bool isHarmonic;
        // The tonic is a pitch class, 0 for C and 7 for G, and fixes which keys are in the scale:
        // F# is a step in G but not in C.
        int tonic, want;
    } kCases[] = {
        {"C +1 in C is D", 60, 1, true, 0, 62},
        {"E +1 in C is F", 64, 1, true, 0, 65},
        {"B +1 in C is the next C", 71, 1, true, 0, 72},
        {"C -1 in C is the B below", 60, -1, true, 0, 59},
        {"F -1 in C is E", 65, -1, true, 0, 64},
        {"C# (outside the scale) +1 moves by 2", 61, 1, true, 0, 63},
        {"C +2 in C is E", 60, 2, true, 0, 64},
        {"G +1 in G is A", 67, 1, true, 7, 69},
        {"F# +1 in G is the next G", 66, 1, true, 7, 67},
        {"low key -1 harmonic below 0 keeps its class", 0, -1, true, 0, 0},
        {"key 1 -3 harmonic: far below 0", 1, -3, true, 0, 1},
        {"+12 of 125 gives 137, stored 113", 125, 12, false, 0, 113},
        {"-12 of 5 gives -7, stored 5", 5, -12, false, 0, 5},
        {"chromatic +7", 60, 7, false, 0, 67},
        {"harmonic +127 from 120: 18 octaves and a step, folded", 120, 127, true, 0, 108 + 2},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(transposedKey(c.key, c.amount, c.isHarmonic, c.tonic), c.want) << c.label;
}

TEST_F(Transforms, TransposeTouchesOnlyNotes) {
    put(trackEvents(0), {note(0, 10, 60), {10, 0xA0, 60, 5, 0}, {20, 0xB0, 60, 5, 0}});
    // This filter lets the aftertouch and controller events through as well, so it is the
    // transpose itself that must leave their 60 alone.
    EventFilter all = resetFilter();
    transposeEvents(over(0, 100, &all), 2, false, 0);
    EXPECT_EQ(events(trackEvents(0)),
              (std::vector<Ev>{note(0, 10, 62), {10, 0xA0, 60, 5, 0}, {20, 0xB0, 60, 5, 0}}));
}

// 0 to 127 over 0-100: a note at 50 gets 0 + 50 x 127 / 100 = 63 (truncated).
TEST_F(Transforms, VelocityScaleIsALine) {
    put(trackEvents(0), {note(0), note(50), {50, 0xB0, 7, 9, 0}, note(100)});
    scaleVelocities(over(0, 100), 0, 127);
    EXPECT_EQ(events(trackEvents(0)), (std::vector<Ev>{note(0, 10, 60, 0),
                                                       note(50, 10, 60, 63),
                                                       {50, 0xB0, 7, 9, 0},
                                                       note(100, 10, 60, 127)}));
    scaleVelocities(over(0, 100), 90, 90);
    EXPECT_EQ(events(trackEvents(0))[1].data2, 90);
    // With from equal to thru the line has no length to divide by, so the midpoint is used: 21 / 2
    // truncates to 10, and 10 + 10 = 20.
    scaleVelocities(over(50, 50), 10, 31);  // a range of one tick: (31 - 10) / 2 on top of 10
    EXPECT_EQ(events(trackEvents(0))[1].data2, 20);
}

// A far range would overflow 32 bits: (time - from) x 127.
TEST_F(Transforms, VelocityScaleOverAWideRangeStaysInRange) {
    // The note sits on the last tick of the range, so it must get the end velocity exactly.
    put(trackEvents(0), {note(0xFFFFFF)});
    scaleVelocities(over(0, 0xFFFFFF), 0, 127);
    EXPECT_EQ(events(trackEvents(0))[0].data2, 127);
}

TEST_F(Transforms, ControllerFillRampReplacesTheOldEvents) {
    put(trackEvents(0),
        {{0, 0xB3, 7, 99, 0}, {5, 0xB0, 10, 1, 0}, {64, 0xB5, 7, 1, 0}, {200, 0xB0, 7, 5, 0}});
    // The fill is controller 7 on stored channel 2, from 0 to 127. Old events of controller 7
    // within the range go whatever their channel, here 3 and 5.
    FillResult r = controllerFill(over(0, 127), {7, 2, 0, 127});
    EXPECT_FALSE(r.isRampIncomplete);
    const std::vector<Ev> got = events(trackEvents(0));
    // 128 ramp events plus the two that stay: controller 10 at 5 and controller 7 at 200. The
    // ASSERT keeps the indexing below within bounds.
    ASSERT_EQ(got.size(), 130u);
    std::vector<Ev> ramp;
    for (std::uint32_t i = 0; i < got.size(); ++i)
        if (got[i].data1 == 7 && got[i].time <= 127) ramp.push_back(got[i]);
    ASSERT_EQ(ramp.size(), 128u);
    for (std::uint32_t v = 0; v < 128; ++v)
        EXPECT_EQ(ramp[v], (Ev{v, 0xB2, 7, static_cast<std::uint8_t>(v), 1}));
    // The other controller stays, and the fill's event of its time goes behind it.
    EXPECT_EQ(got[5], (Ev{5, 0xB0, 10, 1, 0}));
    EXPECT_EQ(got[6], (Ev{5, 0xB2, 7, 5, 1}));
    EXPECT_EQ(got.back(), (Ev{200, 0xB0, 7, 5, 0}));
}

TEST_F(Transforms, ControllerFillDownAndSingle) {
    put(trackEvents(0), {{100, 0x90, 60, 1, 1}});
    // Three values, 3, 2 and 1, are spread over 10 ticks, so they lie 10 / 2 = 5 ticks apart and
    // the last falls on the end of the range.
    controllerFill(over(100, 110), {1, 0, 3, 1});
    EXPECT_EQ(events(trackEvents(0)), (std::vector<Ev>{{100, 0x90, 60, 1, 1},
                                                       {100, 0xB0, 1, 3, 1},
                                                       {105, 0xB0, 1, 2, 1},
                                                       {110, 0xB0, 1, 1, 1}}));
    // Equal start and end values need just one event, at the start of the range. It also replaces
    // the three events of the fill before it.
    controllerFill(over(100, 110), {1, 0, 9, 9});
    EXPECT_EQ(events(trackEvents(0)),
              (std::vector<Ev>{{100, 0x90, 60, 1, 1}, {100, 0xB0, 1, 9, 1}}));
}

}  // namespace
}  // namespace tram::edit
