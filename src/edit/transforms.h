// The transform commands' data operations: each changes the chosen events of
// every track in a set over the range from..thru (inclusive), in place. The
// chosen events are those of the range that pass the filter; without a filter,
// every event of the range, or every note where the command says so. Times are
// ticks. Results are worked in 64 bits or in double and saturate: times at
// 0xFFFFFF, durations at 65,535. Every re-sort is stable, so events of one time
// that nothing moved keep their order.
#pragma once
#include <cstdint>

#include "edit/event_filter.h"
#include "store/event_list.h"
#include "store/undo.h"

namespace tram::edit {

// The events a transform works on: which tracks, which range, which filter.
struct Selection {
    store::TrackSet tracks{};
    store::Tick from = 0;
    store::Tick thru = 0;
    const EventFilter* filter = nullptr;  // null: no filter
};

struct TransformResult {
    bool isAnyChosen = false;       // some event was chosen in some track
    bool haveTimesChanged = false;  // times moved (the song end and playback follow)
};

// Resolution r ticks (1-32767). Without a filter only notes are chosen. Start
// times go to the nearer grid point, ties to the later one; durations shorter
// than r become r, others go to the nearer multiple (ties up), and then lose one tick.
TransformResult quantizeEvents(const Selection& s, std::uint16_t resolution, bool startTimes,
                               bool durations);

// Starting times: from + round((time - from) x f); durations of notes:
// round(duration x f); f = percent / 100 as a double.
TransformResult lengthEvents(const Selection& s, std::uint16_t percent, bool startTimes,
                             bool durations);

// The slide amounts the dialog offers, turned into a shift in ticks: in ticks
// never before tick 0; in measures to the same beat and tick of the measure
// `amount` away from from's measure (never before measure 1).
std::int64_t slideTicks(store::Tick from, std::int16_t amount, bool isMeasures);
// Whether sliding the chosen events by `shift` keeps every one within 0xFFFFFF.
bool canSlide(const Selection& s, std::int64_t shift);
TransformResult slideEvents(const Selection& s, std::int64_t shift);

// time := from + thru - time.
TransformResult retrogradeEvents(const Selection& s);

// Notes only, filter or not. Chromatic: key + amount; harmonic: |amount| steps
// of the major scale on `tonic` (0-11). Outside 0-127 a key is folded back:
// below 0 it keeps its old pitch class in octave 0, above 127 it takes its
// pitch class in the top octave (from 108).
int transposedKey(int key, int amount, bool isHarmonic, int tonic);
TransformResult transposeEvents(const Selection& s, std::int16_t amount, bool isHarmonic,
                                int tonic);

// Notes only: equal velocities set every chosen note to it; otherwise a line
// from `first` at from to `last` at thru.
TransformResult scaleVelocities(const Selection& s, std::uint8_t first, std::uint8_t last);

// Removes every controller `number` event of the range, whatever its channel,
// and writes the ramp first..last on the channel (0-15): |last - first| + 1
// events spread over the range, or one event at from when they are equal.
// The selection's filter is not used.
struct FillValues {
    std::uint8_t number = 0;
    std::uint8_t channel = 0;
    std::uint8_t first = 0;
    std::uint8_t last = 0;
};
struct FillResult {
    bool isRampIncomplete = false;  // an insert failed: the fill stopped there
    int missingSingles = 0;         // tracks whose single event did not fit (the fill went on)
};
FillResult controllerFill(const Selection& s, const FillValues& values);

}  // namespace tram::edit
