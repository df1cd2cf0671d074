// Clocks that drive the virtual interface's ticks. The real-time clock is one thread that
// sleeps to absolute deadlines (deadline += period, the period re-read after every tick),
// catches up on missed ticks without drift and starts afresh after 50 ms of lateness, waits
// while the interface's clock is stopped, and under the MIDI clock spreads the ticks each
// incoming 0xF8 grants over the last 0xF8 interval. The manual clock is for tests: ticks move
// only when a test says so.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tram::platform {

// SCHED_FIFO at `priority` for the calling thread, with RLIMIT_RTTIME set so a runaway loop
// is stopped by the system instead of starving it. False (and nothing changed) when refused.
bool promoteToRealtime(int priority);

inline constexpr int kClockPriority = 20;  // modest: above ordinary threads, below the system's

// Monotonic microseconds since the clock module was first used.
std::int64_t clockMicros();

// ---- Manual clock (tests) -------------------------------------------------------------------
// Advances the interface by whole ticks, then delivers what they produced.
void manualAdvanceTicks(std::uint32_t ticks);
// Under the MIDI clock: spends every granted tick.
void manualSpendGrantedTicks();
// MIDI input as a backend would hand it over, then delivery.
void manualMidiIn(std::span<const std::uint8_t> bytes);

// ---- Real-time clock ------------------------------------------------------------------------
bool startRealtimeClock();  // false when the thread could not be started
void stopRealtimeClock();
// The clock became able to run (a command started play, the metronome or clock to host).
void nudgeRealtimeClock();
// MIDI input from a backend's thread, with its arrival time.
void realtimeMidiIn(std::span<const std::uint8_t> bytes, std::int64_t arrivalMicros);
// Wall-clock time (clockMicros) of the tick the interface is processing, for output stamps.
std::int64_t currentTickMicros();
// When a message the interface emits now is due: the ideal time of the tick when called from
// within the clock's tick, else now (immediate messages, thru, late answers).
std::int64_t outputDueMicros();

struct ClockStatistics {
    std::uint64_t ticks = 0;
    std::uint64_t resyncs = 0;  // times the clock fell more than 50 ms behind
    bool realtime = false;      // the thread got SCHED_FIFO
    // clockMicros of the start of the current run (tick n of it is due one n periods later);
    // -1 after a resynchronisation.
    std::int64_t runStartMicros = -1;
};
ClockStatistics realtimeClockStatistics();

// Where a tick's time goes, in 1 µs buckets (the last one holds everything longer): from its
// deadline to the clock thread's waking, and from then until the tick's work, the host's
// answers included when the clock thread ran them, was done.
struct TickTimes {
    static constexpr std::size_t kBuckets = 1024;
    std::array<std::uint32_t, kBuckets> wakeLate{};
    std::array<std::uint32_t, kBuckets> work{};
};
TickTimes realtimeTickTimes();

}  // namespace tram::platform
