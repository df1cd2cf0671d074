// Saving and loading a large song: 100 tracks of 1,000 notes each (about
// 800 KB of events, most of the heap), through the in-memory byte streams so
// the figures are the codec's, not the disk's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/state_reset.h"
#include "store/track_table.h"
#include "workfile/byte_stream.h"
#include "workfile/work_file_reader.h"
#include "workfile/work_file_writer.h"

namespace {

using namespace tram;

constexpr int kTracks = 100;
constexpr std::uint32_t kNotesPerTrack = 1000;

// Fills the global track table that the codec works on, so both benchmarks call it once before
// their timed loops.
void buildLargeSong() {
    resetAllState();
    for (int t = 0; t < kTracks; ++t) {
        store::EventList& list = store::trackTable.tracks[static_cast<std::size_t>(t)].events;
        store::Event* e = store::allocateEventList(list, kNotesPerTrack);
        for (std::uint32_t i = 0; i < kNotesPerTrack; ++i) {
            // Starts lie 60 ticks apart and each note lasts 55, so notes in a track never overlap;
            // the last one starts at 59,940.
            e[i].time = i * 60;
            // The 100 tracks share 16 channels: track 17 gets status 0x91, the same as track 1.
            e[i].status = 0x90u | static_cast<std::uint32_t>(t % 16);
            e[i].data1 = static_cast<std::uint8_t>(36 + i % 48);
            e[i].data2 = 100;
            e[i].duration = 55;
        }
    }
}

void BM_WriteLargeSong(benchmark::State& state) {
    buildLargeSong();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new sink each pass keeps bytes at the size of one song, which the total below
        // multiplies by the iterations.
        workfile::MemorySink sink;
        benchmark::DoNotOptimize(workfile::writeSong(sink));
        bytes = sink.bytes().size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteLargeSong)->Unit(benchmark::kMillisecond);

void BM_ReadLargeSong(benchmark::State& state) {
    buildLargeSong();
    // Encoded once outside the loop, so only reading is timed.
    std::vector<std::uint8_t> file = workfile::songBytes();
    for (auto _ : state) {
        // The source is rebuilt each pass so that every read begins at the first byte.
        workfile::SpanSource source(file);
        auto outcome = workfile::readSong(source);
        if (outcome.code != workfile::LoadCode::Loaded) state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadLargeSong)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
