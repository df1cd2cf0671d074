/*
 * Checks how a filter finds events from the current time, and how values matching one filter are
 * mapped onto the ranges of another. The search tests place notes on a few tracks and compare the
 * time findMatch() returns, for new searches and for repeated ones. The interpolation tests run
 * interpolateEvents() over a short range and read the track back, since the events are changed in
 * place. The two filters work as a pair: the search filter chooses events and gives the source
 * range, the replacement filter gives the target range.
 */
#include "edit/search.h"

#include <gtest/gtest.h>

#include <vector>

#include "edit/edit_song.h"
#include "support/test_state.h"

namespace tram::edit {
namespace {

using test::Ev;
using test::events;
using test::put;
using test::trackEvents;
using test::tracksOf;

class Search : public test::StateTest {};

EventFilter keyOnly(std::int16_t key) {
    EventFilter f = resetFilter();
    f.kinds = kPassNote;
    f.criteria[kNoteKey] = {key, key, 0};
    return f;
}

// Track 1 has C5 (60) at 100 and 900, track 2 at 50; track 3 is not searched.
TEST_F(Search, FindsInTrackOrderAgainAndWrapsWithinTheTrack) {
    // Key 62 at time 0 must not match. The note on track 3 would match at 10, so that result would
    // mean the track set was ignored.
    put(trackEvents(0), {{0, 0x90, 62, 64, 1}, {100, 0x90, 60, 64, 1}, {900, 0x90, 60, 64, 1}});
    put(trackEvents(1), {{50, 0x90, 60, 64, 1}});
    put(trackEvents(2), {{10, 0x90, 60, 64, 1}});
    const store::TrackSet searched = tracksOf({0, 1});
    const EventFilter c5 = keyOnly(60);
    EXPECT_EQ(findMatch(searched, 0, false, c5), 100u);  // the lowest track wins, not the nearest
    // The third argument marks a repeated search, which looks behind Now first and so skips the
    // event at 100 itself.
    EXPECT_EQ(findMatch(searched, 100, true, c5), 900u);
    EXPECT_EQ(findMatch(searched, 900, true, c5), 100u);   // wraps within track 1
    EXPECT_EQ(findMatch(searched, 100, false, c5), 100u);  // a new search takes the event at Now
    EXPECT_EQ(findMatch(searched, 0, false, keyOnly(70)), std::nullopt);
    EXPECT_EQ(findMatch(tracksOf({1}), 60, false, c5), 50u);  // wraps to before Now
}

// A chord at Now: Search Again passes every note of it, not only the first.
TEST_F(Search, AgainPassesAChordAtNow) {
    put(trackEvents(0), {{480, 0x90, 60, 64, 1},
                         {480, 0x90, 64, 64, 1},
                         {480, 0x90, 67, 64, 1},
                         {960, 0x90, 72, 64, 1}});
    EventFilter notes = resetFilter();
    EXPECT_EQ(findMatch(tracksOf({0}), 480, true, notes), 960u);
    // Only the chord matches: wrapping brings it back to Now.
    notes.criteria[kNoteKey] = {60, 67, 0};
    EXPECT_EQ(findMatch(tracksOf({0}), 480, true, notes), 480u);
}

// Search velocity 0-127 onto 64-127: 0 -> 64, 127 -> 127, 63 -> 64 + 63 x 63 / 127 = 95.
TEST_F(Search, InterpolateMapsVelocities) {
    put(trackEvents(0), {{0, 0x90, 60, 0, 1}, {1, 0x90, 60, 127, 1}, {2, 0x90, 60, 63, 1}});
    EventFilter search = resetFilter();
    EventFilter replacement = resetFilter();
    replacement.criteria[kNoteVelocity] = {64, 127, 0};
    const InterpolateResult r =
        interpolateEvents({tracksOf({0}), 0, 10, nullptr}, search, replacement);
    EXPECT_TRUE(r.isAnyChanged);
    EXPECT_EQ(events(trackEvents(0)),
              (std::vector<Ev>{{0, 0x90, 60, 64, 1}, {1, 0x90, 60, 127, 1}, {2, 0x90, 60, 95, 1}}));
}

// Legend: label, the two criteria changed, the event in, the event out.
TEST_F(Search, InterpolateCases) {
    struct Case {
        const char* label;
        int k;
        Criterion search;
        Criterion replacement;
        Ev in;
        Ev out;
    };
    // Worked values: 27 on the reversed range gives 127 - 27 = 100. C? to E? adds 4 to 48. B?
    // takes 120 to 131, which is above 127, so 12 comes off and 119 is stored. Pressure 100 on
    // 0-10 gives 100 x 127 / 10 = 1270, clamped to 127; channel 3 on 0-1 gives 3 x 15 = 45,
    // clamped to 15. The wheel goes from 0 to 16384, one more than 14 bits hold, so both halves
    // end at 127. A duration bound of -1 reads as 65535.
    const Case kCases[] = {
        {"reversed range inverts",
         kControlValue,
         {0, 127, 0},
         {127, 0, 0},
         {0, 0xB0, 7, 27, 0},
         {0, 0xB0, 7, 100, 0}},
        {"C? to E? keeps the octave",
         kNoteKey,
         {0x80, 0, 0},
         {0x84, 0, 0},
         {0, 0x90, 48, 9, 1},
         {0, 0x90, 52, 9, 1}},
        {"B? above 127 goes an octave lower",
         kNoteKey,
         {0x80, 0, 0},
         {0x8B, 0, 0},
         {0, 0x90, 120, 9, 1},
         {0, 0x90, 119, 9, 1}},
        {"equal replacement bounds set the value",
         kPatchProgram,
         {0, 127, 0},
         {5, 5, 0},
         {0, 0xC0, 77, 0, 0},
         {0, 0xC0, 5, 0, 0}},
        {"results are clamped to 0-127 (Not lets 100 pass)",
         kChnAftPressure,
         {0, 10, 1},
         {0, 127, 0},
         {0, 0xD0, 100, 0, 0},
         {0, 0xD0, 127, 0, 0}},
        {"channel clamped to 0-15",
         kChannel,
         {0, 1, 1},
         {0, 15, 0},
         {0, 0xB3, 7, 1, 0},
         {0, 0xBF, 7, 1, 0}},
        {"wheel mapped on 14 bits",
         kWheelValue,
         {0, 16384, 0},
         {16384, 0, 0},
         {0, 0xE0, 0, 0, 0},
         {0, 0xE0, 127, 127, 0}},
        {"duration bounds unsigned",
         kNoteDuration,
         {1, -1, 0},
         {0, static_cast<std::int16_t>(40000), 0},
         {0, 0x90, 60, 9, 65535},
         {0, 0x90, 60, 9, 40000}},
        {"sysex untouched, channel included",
         kChannel,
         {0, 15, 0},
         {15, 0, 0},
         {0, 0xF0, 3, 0, 0},
         {0, 0xF0, 3, 0, 0}},
    };
    for (const Case& c : kCases) {
        // put() appends, so the event of the previous case has to go first or the comparison would
        // see two events.
        store::releaseEventList(trackEvents(0));
        put(trackEvents(0), {c.in});
        EventFilter search = resetFilter();
        EventFilter replacement = resetFilter();
        // Both filters change at the same index, because a value is mapped from its search range
        // onto the replacement range of the same criterion.
        search.criteria[static_cast<std::size_t>(c.k)] = c.search;
        replacement.criteria[static_cast<std::size_t>(c.k)] = c.replacement;
        const InterpolateResult r =
            interpolateEvents({tracksOf({0}), 0, 10, nullptr}, search, replacement);
        EXPECT_EQ(events(trackEvents(0)), (std::vector<Ev>{c.out})) << c.label;
        // The 0xF0 event is the one case expected to be reported as an unknown kind.
        EXPECT_EQ(r.hasUnknownKind, c.in.status == 0xF0) << c.label;
    }
}

}  // namespace
}  // namespace tram::edit
