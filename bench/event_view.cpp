// The Event view on large songs, on the headless screen (frames encoded, then dropped):
// a refresh (build at Now and draw) over 16 selected tracks holding 120,000 events in all;
// Down then Up, and PgDn then PgUp, in the middle of them; on one track of 65,000 events
// TIME "+" then "-", and Del then "."; and saving a 60,000-event track for undo. Keys go
// through the view's own loop; each pair's time bounds each of its keys.
#include <benchmark/benchmark.h>

#include <initializer_list>

#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/screen_output.h"
#include "store/event_list.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "time/markers.h"
#include "views/event_view.h"
#include "views/view_framework.h"

namespace {

using namespace tram;
namespace keys = platform::key_codes;

// `tracks` tracks from track 0, selected, each with `perTrack` notes `spacing` ticks
// apart (offset per track so the merge interleaves), then the Event view opened at Now.
void openOn(int tracks, std::uint32_t perTrack, store::Tick spacing, store::Tick now) {
    resetAllState();
    screen::setFrameSink([](std::string_view) {});
    screen::initScreenWith({});
    for (int t = 0; t < tracks; ++t) {
        store::Track& track = store::trackTable.tracks[static_cast<std::size_t>(t)];
        store::Event* e = store::allocateEventList(track.events, perTrack);
        if (e == nullptr) return;
        for (std::uint32_t i = 0; i < perTrack; ++i)
            e[i] = {i * spacing + static_cast<store::Tick>(t), 0x90, 60, 64, 10};
        store::setSelected(t, true);
    }
    store::computeSongEnd();
    time::setNow(now);
    views::createViewWindow();
    views::viewFramework.activeView = views::kEventView;
    views::eventViewOperations().open();
}

// Whether openOn's song is all there (a song that did not fit would make the figures meaningless).
bool isSongThere(benchmark::State& state, int tracks, std::uint32_t perTrack) {
    for (int t = 0; t < tracks; ++t) {
        if (store::trackTable.tracks[static_cast<std::size_t>(t)].events.count != perTrack) {
            state.SkipWithError("the song did not fit in the heap");
            return false;
        }
    }
    return views::eventView.isOpen;
}

// Runs the keys through the view's loop (F10 hands it back).
void press(std::initializer_list<int> codes) {
    for (int k : codes) platform::scriptKey(k);
    platform::scriptKey(keys::F10);
    views::runActiveView();
}

constexpr int kTracks = 16;
constexpr std::uint32_t kPerTrack = 7500;  // 120,000 in all
constexpr store::Tick kSpacing = 30;

void BM_RefreshSixteenTracks(benchmark::State& state) {
    openOn(kTracks, kPerTrack, kSpacing, kPerTrack / 2 * kSpacing);
    if (!isSongThere(state, kTracks, kPerTrack)) return;
    for (auto _ : state) views::refreshActiveView();
}
BENCHMARK(BM_RefreshSixteenTracks)->Unit(benchmark::kMicrosecond);

void BM_DownThenUp(benchmark::State& state) {
    openOn(kTracks, kPerTrack, kSpacing, kPerTrack / 2 * kSpacing);
    if (!isSongThere(state, kTracks, kPerTrack)) return;
    for (auto _ : state) press({keys::Down, keys::Up});
}
BENCHMARK(BM_DownThenUp)->Unit(benchmark::kMicrosecond);

void BM_PageDownThenPageUp(benchmark::State& state) {
    openOn(kTracks, kPerTrack, kSpacing, kPerTrack / 2 * kSpacing);
    if (!isSongThere(state, kTracks, kPerTrack)) return;
    for (auto _ : state) press({keys::PgDn, keys::PgUp});
}
BENCHMARK(BM_PageDownThenPageUp)->Unit(benchmark::kMicrosecond);

constexpr std::uint32_t kLongTrack = 65000;

void BM_TimePlusThenMinusOnALongTrack(benchmark::State& state) {
    openOn(1, kLongTrack, 4, kLongTrack / 2 * 4);
    if (!isSongThere(state, 1, kLongTrack)) return;
    views::eventView.cursorField = views::kTimeField;
    for (auto _ : state) press({'+', '-'});
}
BENCHMARK(BM_TimePlusThenMinusOnALongTrack)->Unit(benchmark::kMicrosecond);

void BM_DeleteThenPutBackOnALongTrack(benchmark::State& state) {
    openOn(1, kLongTrack, 4, kLongTrack / 2 * 4);
    if (!isSongThere(state, 1, kLongTrack)) return;
    for (auto _ : state) press({keys::Del, '.'});
}
BENCHMARK(BM_DeleteThenPutBackOnALongTrack)->Unit(benchmark::kMicrosecond);

void BM_SaveATrackForUndo(benchmark::State& state) {
    openOn(1, 60000, 4, 0);
    if (!isSongThere(state, 1, 60000)) return;
    const store::TrackSet tracks = store::selectedAndCurrentTracks();
    for (auto _ : state) benchmark::DoNotOptimize(store::saveTracksForUndo(tracks, "Quantize"));
    if (store::undoStore.saved[0].count != 60000) state.SkipWithError("the track was not saved");
}
BENCHMARK(BM_SaveATrackForUndo)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
