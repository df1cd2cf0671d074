// What the real-time benchmarks share: lateness figures (median, p99, p99.9, max) and the
// machine's floor, a loop of absolute-deadline sleeps with no work at the clock's priority.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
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

}  // namespace tram::bench
