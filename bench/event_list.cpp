// Event list hot paths at realistic and extreme sizes, inside the standard arena
// (about 1 MiB, some 130,000 events in all): the lookup behind playback start,
// the views and every edit range; insert and delete in a long track; merging a
// paste; sorting a take. Times are per operation.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "store/event_list.h"
#include "store/heapmem.h"

namespace {

using namespace tram::store;

void freshHeap() {
    createHeap(kStartupMinimumParagraphs, kMaxArenaParagraphs, kDefaultReserveParagraphs);
}

// n events two ticks apart, tagged by the low byte of the index.
EventList evenList(std::uint32_t n, Tick start = 0) {
    EventList list;
    Event* e = allocateEventList(list, n);
    for (std::uint32_t i = 0; i < n; ++i)
        e[i] = Event{start + 2 * i, 0x90, static_cast<std::uint8_t>(i), 64, 60};
    return list;
}

void BM_FindFirstAtOrAfter(benchmark::State& state) {
    freshHeap();
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const EventList list = evenList(n);
    std::mt19937 random(1);
    std::vector<Tick> probes(4096);
    for (Tick& t : probes) t = std::uniform_int_distribution<Tick>(0, 2 * n)(random);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(findFirstAtOrAfter(list, probes[k++ & 4095]));
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_FindFirstAtOrAfter)
    ->RangeMultiplier(4)
    ->Range(1024, 65535)
    ->Complexity(benchmark::oLogN);

// One insert in the middle and its delete; the block grows and shrinks in place.
void BM_InsertDeleteMiddle(benchmark::State& state) {
    freshHeap();
    const auto n = static_cast<std::uint32_t>(state.range(0));
    EventList list = evenList(n);
    const Event e{n + 1, 0x90, 1, 64, 60};  // lands at the middle: times run 0..2n
    for (auto _ : state) {
        const std::uint32_t at = findAfterEqual(list, e.time);
        insertEvent(list, at, e);
        deleteEvent(list, at);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_InsertDeleteMiddle)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(60000)
    ->Complexity(benchmark::oN);

// A paste: two 30,000-event lists merged into a third, the inputs kept.
void BM_MergeTwoLists(benchmark::State& state) {
    freshHeap();
    const auto n = static_cast<std::uint32_t>(state.range(0));
    EventList a = evenList(n);
    EventList b = evenList(n, 1);
    for (auto _ : state) {
        EventList result;
        mergeEventLists(result, a, false, b, false, 0);
        benchmark::DoNotOptimize(result.count);
        releaseEventList(result);
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_MergeTwoLists)->Arg(30000);

// Shell sort of a shuffled full-size list; refilling it is not timed.
void BM_SortShuffled(benchmark::State& state) {
    freshHeap();
    const auto n = static_cast<std::uint32_t>(state.range(0));
    std::vector<Event> shuffled;
    for (std::uint32_t i = 0; i < n; ++i)
        shuffled.push_back(Event{i * 3, 0x90, static_cast<std::uint8_t>(i), 64, 60});
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    EventList list;
    allocateEventList(list, n);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(eventAddress(list), shuffled.data(), n * sizeof(Event));
        state.ResumeTiming();
        sortEventList(list);
        const Tick first = eventAddress(list)[0].time;
        benchmark::DoNotOptimize(first);
    }
}
BENCHMARK(BM_SortShuffled)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
