// The Measure and Note views with the heap nearly full (about 129,000 events): track 1,
// the Note view's, holds 65,535 notes two ticks apart; tracks 2-16 share the rest. A
// full draw of the Measure view (16 tracks by 50 measures) and of the Note view at Now
// in the middle of track 1; inserting a measure at Now in track 1 (every later event
// moves), and deleting one (the inserted, empty measure: the deletion's shift is
// timed, and the untimed insert puts the track back as it was). On the headless
// screen, frames encoded and dropped.
#include <benchmark/benchmark.h>

#include "platform/state_reset.h"
#include "screen/screen_output.h"
#include "store/event_list.h"
#include "store/track_table.h"
#include "time/markers.h"
#include "views/measure_edits.h"
#include "views/measure_view.h"
#include "views/note_view.h"
#include "views/view_framework.h"

namespace {

using namespace tram;

constexpr int kTracks = 16;
constexpr std::uint32_t kNoteTrackEvents = 65535;
constexpr std::uint32_t kOtherTrackEvents = 4232;  // 15 tracks: 63,480; 129,015 in all
constexpr store::Tick kSpacing = 2;
constexpr store::Tick kNow = 60000;  // measure 126, in the middle of track 1

bool fill(int track, std::uint32_t count, store::Tick spacing) {
    store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(track)];
    store::Event* e = store::allocateEventList(t.events, count);
    if (e == nullptr) return false;
    for (std::uint32_t i = 0; i < count; ++i)
        e[i] = {i * spacing + static_cast<store::Tick>(track), 0x90,
                static_cast<std::uint8_t>(60 + i % 12), 64, 30};
    return true;
}

// The song, the view window and the Note view's sub-windows, then `view` opened at Now.
bool openOn(int view) {
    resetAllState();
    screen::setFrameSink([](std::string_view) {});
    screen::initScreenWith({});
    if (!fill(0, kNoteTrackEvents, kSpacing)) return false;
    for (int t = 1; t < kTracks; ++t)
        if (!fill(t, kOtherTrackEvents, kSpacing * kNoteTrackEvents / kOtherTrackEvents))
            return false;
    store::computeSongEnd();
    time::setNow(kNow);
    if (!views::createViewWindow() || !views::createNoteViewWindows()) return false;
    views::viewFramework.activeView = view;
    return views::viewFramework.views[static_cast<std::size_t>(view)]->open();
}

bool isReady(benchmark::State& state, int view) {
    if (openOn(view)) {
        state.counters["free_events"] =
            static_cast<double>(store::eventCapacity(store::Room::FreeBytes));
        return true;
    }
    state.SkipWithError("the song did not fit in the heap, or the view did not open");
    return false;
}

void BM_MeasureViewFullDraw(benchmark::State& state) {
    if (!isReady(state, views::kMeasureView)) return;
    for (auto _ : state) views::redrawActiveView();
}
BENCHMARK(BM_MeasureViewFullDraw)->Unit(benchmark::kMicrosecond);

void BM_NoteViewFullDraw(benchmark::State& state) {
    if (!isReady(state, views::kNoteView)) return;
    for (auto _ : state) views::redrawActiveView();
}
BENCHMARK(BM_NoteViewFullDraw)->Unit(benchmark::kMicrosecond);

void BM_InsertMeasure(benchmark::State& state) {
    if (!isReady(state, views::kMeasureView)) return;
    for (auto _ : state) {
        views::insertMeasureAtNow();
        state.PauseTiming();
        views::deleteMeasureAtNow();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertMeasure)->Unit(benchmark::kMicrosecond);

void BM_DeleteMeasure(benchmark::State& state) {
    if (!isReady(state, views::kMeasureView)) return;
    for (auto _ : state) {
        state.PauseTiming();
        views::insertMeasureAtNow();
        state.ResumeTiming();
        views::deleteMeasureAtNow();
    }
}
BENCHMARK(BM_DeleteMeasure)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
