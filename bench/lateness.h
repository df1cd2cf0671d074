// What the real-time benchmarks share: lateness figures (median, p99, p99.9, max) and the
// machine's floor, a loop of absolute-deadline sleeps with no work at the clock's priority.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <time.h>

#include "platform/mpu_clock.h"

namespace tram::bench {

struct Figures {
    double median = 0, p99 = 0, p999 = 0, max = 0;
};

inline Figures figuresOf(std::vector<double> values) {
    Figures f;
    if (values.empty()) return f;
    std::sort(values.begin(), values.end());
    auto at = [&](double q) {
        auto i = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1));
        return values[i];
    };
    f.median = at(0.5);
    f.p99 = at(0.99);
    f.p999 = at(0.999);
    f.max = values.back();
    return f;
}

// The same figures from 1 µs buckets whose last one holds everything longer.
template <std::size_t N>
inline Figures figuresOfBuckets(const std::array<std::uint32_t, N>& buckets, std::size_t& count) {
    Figures f;
    count = 0;
    for (std::uint32_t c : buckets) count += c;
    if (count == 0) return f;
    auto at = [&](double q) {
        const auto rank = static_cast<std::size_t>(q * static_cast<double>(count - 1));
        std::size_t seen = 0;
        for (std::size_t i = 0; i < N; ++i) {
            seen += buckets[i];
            if (seen > rank) return static_cast<double>(i);
        }
        return static_cast<double>(N - 1);
    };
    f.median = at(0.5);
    f.p99 = at(0.99);
    f.p999 = at(0.999);
    f.max = at(1.0);
    return f;
}

inline void print(const char* label, const Figures& f, std::size_t count) {
    std::printf("%-9s %8zu samples  median %7.1f us  p99 %7.1f us  p99.9 %7.1f us  max %8.1f us\n",
                label, count, f.median, f.p99, f.p999, f.max);
}

inline std::int64_t monotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// How late an absolute-deadline sleep of the given period wakes on this machine.
inline std::vector<double> measureFloor(int seconds, std::int64_t periodMicros) {
    std::vector<double> lateness;
    std::thread worker([&] {
        platform::promoteToRealtime(platform::kClockPriority);
        std::int64_t deadline = monotonicNanos();
        std::int64_t end = deadline + std::int64_t{seconds} * 1'000'000'000;
        while (deadline < end) {
            deadline += periodMicros * 1000;
            timespec ts{static_cast<time_t>(deadline / 1'000'000'000),
                        static_cast<long>(deadline % 1'000'000'000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
            }
            lateness.push_back(static_cast<double>(monotonicNanos() - deadline) / 1000.0);
        }
    });
    worker.join();
    return lateness;
}

// The three lines every real-time benchmark ends with.
inline void printSummary(const Figures& lateness, const Figures& floor) {
    std::printf("lateness_p99_us: %.1f\n", lateness.p99);
    std::printf("floor_p99_us: %.1f\n", floor.p99);
    std::printf("ratio: %.2f\n", floor.p99 > 0 ? lateness.p99 / floor.p99 : 0.0);
}

// How long a benchmark plays and measures its floor: --seconds N, --floor-seconds N.
struct RunLengths {
    int seconds = 20;
    int floorSeconds = 10;
};

inline RunLengths parseRunLengths(int argc, char** argv) {
    RunLengths lengths;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) lengths.seconds = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--floor-seconds") == 0)
            lengths.floorSeconds = std::atoi(argv[i + 1]);
    }
    lengths.seconds = std::max(lengths.seconds, 1);
    lengths.floorSeconds = std::max(lengths.floorSeconds, 1);
    return lengths;
}

// Half the floor before the work and half after, so a change in the machine's load during
// the run weighs on both figures alike; then the figures and the summary lines. `play`
// fills the lateness samples and answers whether the run ended as it should.
template <typename Play>
int measureAgainstFloor(int floorSeconds, std::int64_t periodMicros, Play play) {
    const int half = (floorSeconds + 1) / 2;
    std::printf("floor: absolute-deadline sleeps of %lld ms, %d s before and after\n",
                static_cast<long long>(periodMicros / 1000), half);
    std::vector<double> floorSamples = measureFloor(half, periodMicros);
    std::vector<double> lateness;
    const bool ok = play(lateness);
    std::vector<double> after = measureFloor(half, periodMicros);
    floorSamples.insert(floorSamples.end(), after.begin(), after.end());
    const Figures floor = figuresOf(floorSamples);
    const Figures late = figuresOf(lateness);
    print("floor", floor, floorSamples.size());
    print("lateness", late, lateness.size());
    printSummary(late, floor);
    return ok ? 0 : 1;
}

}  // namespace tram::bench
