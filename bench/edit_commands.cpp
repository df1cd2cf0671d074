// The Edit menu's operations on one track of 60,000 notes in an otherwise empty
// song, each with its undo prepared first (the heap holds the saved copy, and
// the time includes making it): Quantize, Length, Slide, Retrograde, Pitch
// transpose, Velocity scale, Interpolate over the whole track, and a Cut with the
// hole deleted of 1,000 events from its middle. Then a Paste of a 1,000-event
// clipboard, ten repetitions with a hole, into a track of 20,000 events. Each
// should take under 10 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "edit/clipboard.h"
#include "edit/cut_paste.h"
#include "edit/search.h"
#include "edit/transforms.h"
#include "platform/state_reset.h"
#include "store/event_list.h"
#include "store/track_table.h"
#include "store/undo.h"

namespace {

using namespace tram;

constexpr std::uint32_t kLongTrack = 60000;
constexpr store::Tick kSpacing = 25;
constexpr store::Tick kLongEnd = (kLongTrack - 1) * kSpacing;

std::vector<store::Event> notes(std::uint32_t count, store::Tick spacing) {
    std::vector<store::Event> out(count);
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = {i * spacing + 7, 0x90, static_cast<std::uint8_t>(40 + i % 40),
                  static_cast<std::uint8_t>(i % 128), 90};
    return out;
}

// Track 0 holds `events` again, nothing else is in the heap but the clipboard.
bool refill(const std::vector<store::Event>& events) {
    store::clearUndo();
    store::EventList& list = store::trackTable.tracks[0].events;
    store::Event* e = store::resizeEventList(list, static_cast<std::uint32_t>(events.size()));
    if (e == nullptr) return false;
    std::memcpy(e, events.data(), events.size() * sizeof(store::Event));
    return true;
}

edit::Selection wholeTrack() {
    return {store::selectedAndCurrentTracks(), 0, kLongEnd, nullptr};
}

// Times one operation per iteration on a fresh copy of the long track, undo saved first.
template <typename Operation>
void runOnLongTrack(benchmark::State& state, Operation operation) {
    resetAllState();
    const std::vector<store::Event> events = notes(kLongTrack, kSpacing);
    for (auto _ : state) {
        state.PauseTiming();
        const bool isFilled = refill(events);
        state.ResumeTiming();
        if (!isFilled || !store::saveTracksForUndo(store::selectedAndCurrentTracks(), "Bench")) {
            state.SkipWithError("the track and its undo copy did not fit in the heap");
            return;
        }
        operation();
    }
}

void BM_Quantize(benchmark::State& state) {
    runOnLongTrack(state, [] { edit::quantizeEvents(wholeTrack(), 60, true, true); });
}
void BM_Length(benchmark::State& state) {
    runOnLongTrack(state, [] { edit::lengthEvents(wholeTrack(), 150, true, true); });
}
void BM_Slide(benchmark::State& state) {
    runOnLongTrack(state, [] { edit::slideEvents(wholeTrack(), 480); });
}
void BM_Retrograde(benchmark::State& state) {
    runOnLongTrack(state, [] { edit::retrogradeEvents(wholeTrack()); });
}
void BM_PitchTranspose(benchmark::State& state) {
    runOnLongTrack(state, [] { edit::transposeEvents(wholeTrack(), 3, true, 0); });
}
void BM_VelocityScale(benchmark::State& state) {
    runOnLongTrack(state, [] { edit::scaleVelocities(wholeTrack(), 10, 120); });
}
void BM_Interpolate(benchmark::State& state) {
    runOnLongTrack(state, [] {
        edit::EventFilter search = edit::resetFilter();
        edit::EventFilter replacement = edit::resetFilter();
        replacement.criteria[edit::kNoteVelocity] = {64, 127, 0};
        edit::interpolateEvents(wholeTrack(), search, replacement);
    });
}
void BM_CutDeleteHole(benchmark::State& state) {
    runOnLongTrack(state, [] {
        edit::TakeOptions o;
        o.from = 30000 * kSpacing;
        o.thru = o.from + 1000 * kSpacing - 1;  // 1,000 events
        o.isHoleDeleted = true;
        edit::cutEvents(store::selectedAndCurrentTracks(), o);
    });
}
BENCHMARK(BM_Quantize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Length)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Slide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Retrograde)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PitchTranspose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelocityScale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Interpolate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutDeleteHole)->Unit(benchmark::kMillisecond);

// 1,000 clipboard events pasted ten times at the middle of a 20,000-event track, with a hole.
void BM_PasteTenRepetitions(benchmark::State& state) {
    resetAllState();
    const std::vector<store::Event> events = notes(20000, kSpacing);
    const std::vector<store::Event> clip = notes(1000, 10);
    store::Event* c = store::resizeEventList(edit::clipboard.tracks[0], 1000);
    if (c == nullptr) return state.SkipWithError("no room for the clipboard");
    std::memcpy(c, clip.data(), clip.size() * sizeof(store::Event));
    edit::PasteOptions o;
    o.start = 10000 * kSpacing;
    o.repetitions = 10;
    o.holeTracks = store::selectedAndCurrentTracks();
    for (auto _ : state) {
        state.PauseTiming();
        const bool isFilled = refill(events);
        state.ResumeTiming();
        const edit::PastePlan plan = edit::planPaste(o);
        if (!isFilled || !store::saveTracksForUndo(plan.targets | plan.shifted, "Paste") ||
            edit::pasteEvents(o, plan) != edit::PasteOutcome::Done) {
            state.SkipWithError("the paste did not fit in the heap");
            return;
        }
    }
    if (store::trackTable.tracks[0].events.count != 30000) state.SkipWithError("wrong event count");
}
BENCHMARK(BM_PasteTenRepetitions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
