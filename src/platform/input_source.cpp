#include "platform/input_source.h"

#include <time.h>

#include "platform/headless_input.h"
#include "platform/state_reset.h"

namespace tram::platform {

namespace {
// Which source is in force is the program's set-up; every reset puts the
// headless script back, so no test inherits a terminal from another.
InputSource* current = nullptr;

void resetInputSource() {
    current = nullptr;
}
TRAM_REGISTER_RESET(1000, resetInputSource);

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}
// 18.2 ticks per second: 65536 ticks take 3600 s.
constexpr long long kTickNumerator = 65536;
constexpr long long kTickDenominatorNs = 3600LL * 1'000'000'000LL;
}  // namespace

InputSource& inputSource() {
    return current != nullptr ? *current : headlessInputSource();
}
void setInputSource(InputSource* source) {
    current = source;
}

Ticks monotonicTicks() {
    const long long ns = monotonicNanoseconds();
    // Split to stay inside 64 bits for any uptime.
    const long long whole = ns / kTickDenominatorNs;
    const long long rest = ns % kTickDenominatorNs;
    return static_cast<Ticks>(whole * kTickNumerator + rest * kTickNumerator / kTickDenominatorNs);
}

std::int64_t monotonicMicros() {
    return monotonicNanoseconds() / 1000;
}

int millisecondsToNextTick() {
    const long long ns = monotonicNanoseconds();
    const long long rest = ns % kTickDenominatorNs;
    const long long ticksIn = rest * kTickNumerator / kTickDenominatorNs;
    const long long nextNs =
        ((ticksIn + 1) * kTickDenominatorNs + kTickNumerator - 1) / kTickNumerator;
    long long ms = (nextNs - rest + 999'999) / 1'000'000;
    if (ms < 1) ms = 1;
    if (ms > 55) ms = 55;
    return static_cast<int>(ms);
}

}  // namespace tram::platform
