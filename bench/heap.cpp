// The handle heap with 500 live blocks of mixed sizes: a release and a new
// allocation in a fragmented arena (first fit), and a full compaction that
// slides the 500 blocks down over 500 holes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "store/heapmem.h"

namespace {

using namespace tram::store;

constexpr int kLiveBlocks = 500;

std::uint32_t someSize(std::mt19937& random) {
    return std::uniform_int_distribution<std::uint32_t>(16, 1600)(random);
}

void BM_AllocateAndRelease(benchmark::State& state) {
    createHeap(kStartupMinimumParagraphs, kMaxArenaParagraphs, kDefaultReserveParagraphs);
    std::mt19937 random(3);
    std::vector<Handle> live;
    for (int i = 0; i < kLiveBlocks; ++i) live.push_back(allocateBlock(someSize(random)));
    for (auto _ : state) {
        const auto k = std::uniform_int_distribution<int>(0, kLiveBlocks - 1)(random);
        releaseBlock(live[k]);
        live[k] = allocateBlock(someSize(random));
        benchmark::DoNotOptimize(live[k]);
    }
}
BENCHMARK(BM_AllocateAndRelease);

void BM_CompactFiveHundredBlocks(benchmark::State& state) {
    std::mt19937 random(5);
    for (auto _ : state) {
        state.PauseTiming();
        createHeap(kStartupMinimumParagraphs, kMaxArenaParagraphs, kDefaultReserveParagraphs);
        std::vector<Handle> blocks;
        for (int i = 0; i < 2 * kLiveBlocks; ++i) blocks.push_back(allocateBlock(someSize(random)));
        for (int i = 0; i < 2 * kLiveBlocks; i += 2) releaseBlock(blocks[i]);
        state.ResumeTiming();
        compactHeap();
    }
}
BENCHMARK(BM_CompactFiveHundredBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
