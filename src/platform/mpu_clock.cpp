#include "platform/mpu_clock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/interrupt_line.h"
#include "platform/thread_name.h"
#include "platform/virtual_mpu.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

namespace tram::platform {

namespace {
// A real-time thread may use this much CPU without blocking before the system stops it.
constexpr rlim_t kRealtimeBudgetMicros = 200000;
}  // namespace

bool promoteToRealtime(int priority) {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) == 0 &&
        (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kRealtimeBudgetMicros)) {
        limit.rlim_cur = kRealtimeBudgetMicros;
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < limit.rlim_cur)
            limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_RTTIME, &limit);
    }
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

std::int64_t clockMicros() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace tram::platform

namespace tram::platform {

// ---- Manual clock ---------------------------------------------------------------------------

// One tick at a time, with delivery in between, so the host answers within the tick as it
// would against the card.
void manualAdvanceTicks(std::uint32_t ticks) {
    for (std::uint32_t i = 0; i < ticks; ++i) {
        vmpuAdvanceTicks(1);
        signalInterrupt();
    }
}

void manualSpendGrantedTicks() {
    while (vmpuGrantedTicks() > 0) manualAdvanceTicks(1);
}

void manualMidiIn(std::span<const std::uint8_t> bytes) {
    vmpuMidiIn(bytes, 0);
    signalInterrupt();
}

// ---- Real-time clock ------------------------------------------------------------------------

namespace {
constexpr std::int64_t kResyncNanos = 50'000'000;  // later than this: start the count afresh

struct RealtimeClockState {
    bool running = false;         // the thread should go on
    bool nudged = false;          // the interface may have become able to run
    std::int64_t tickMicros = 0;  // ideal time of the tick being processed
    std::int64_t periodMicros = 5000;
    // MIDI clock slaving: the last two 0xF8 arrivals give the spacing of granted ticks.
    std::int64_t lastF8Micros = -1;
    std::int64_t grantedSpacingNanos = 0;
    ClockStatistics statistics{};
    TickTimes times{};
};

RealtimeClockState rt;
std::mutex rtLock;  // guards rt; never held while calling into the core
std::condition_variable rtWake;
std::thread rtThread;
thread_local bool inTick = false;  // this thread is inside the clock's tick

std::int64_t monotonicNanos() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

void sleepUntil(std::int64_t nanos) {
    timespec ts{static_cast<time_t>(nanos / 1'000'000'000),
                static_cast<long>(nanos % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// The epoch of clockMicros in monotonic nanoseconds.
std::int64_t epochNanos() {
    static const std::int64_t epoch = monotonicNanos() - clockMicros() * 1000;
    return epoch;
}

// Waits until the interface's clock may run (or the thread is stopped). True to go on.
// It sleeps on the condition alone: everything that can let the clock run (a command, MIDI
// input) nudges it, so an idle interface costs no wake-ups.
bool waitUntilRunnable() {
    for (;;) {
        bool runnable = vmpuFollowsMidiClock() ? vmpuGrantedTicks() > 0 : vmpuClockRunning();
        std::unique_lock hold(rtLock);
        if (!rt.running) return false;
        if (runnable) return true;
        rtWake.wait(hold, [] { return rt.nudged || !rt.running; });
        rt.nudged = false;
    }
}

void count(std::array<std::uint32_t, TickTimes::kBuckets>& buckets, std::int64_t nanos) {
    const auto micros = static_cast<std::size_t>(std::max<std::int64_t>(nanos, 0) / 1000);
    ++buckets[std::min(micros, TickTimes::kBuckets - 1)];
}

// `wokeNanos`: when the sleep for this tick's deadline returned.
void tick(std::int64_t idealNanos, std::int64_t wokeNanos) {
    {
        std::lock_guard hold(rtLock);
        rt.tickMicros = (idealNanos - epochNanos()) / 1000;
        ++rt.statistics.ticks;
    }
    inTick = true;
    vmpuAdvanceTicks(1);
    inTick = false;
    // The host's bytes of this tick, without a second thread's wake-up. Recorded input is
    // stamped from its arrival time, so the few microseconds this takes do not move it.
    serviceInterruptAfterTick();
    const std::int64_t done = monotonicNanos();
    std::lock_guard hold(rtLock);
    count(rt.times.wakeLate, wokeNanos - idealNanos);
    count(rt.times.work, done - wokeNanos);
}

// Runs `n` ticks that have nothing to do at once; the last of them was due at `idealNanos`.
void quietTicks(std::uint32_t n, std::int64_t idealNanos, std::int64_t periodNanos) {
    {
        std::lock_guard hold(rtLock);
        rt.tickMicros = (idealNanos - epochNanos()) / 1000;
        rt.periodMicros = periodNanos / 1000 > 0 ? periodNanos / 1000 : 1;
        rt.statistics.ticks += n;
    }
    inTick = true;
    vmpuAdvanceTicks(n);
    inTick = false;
    if (vmpuHasOutput()) serviceInterruptAfterTick();  // only if the plan was overtaken
}

// A deadline with the fraction of a nanosecond the periods so far left over.
struct Deadline {
    std::int64_t nanos = 0;
    std::int64_t remainder = 0;
};

Deadline nextDeadline(Deadline d, TickPeriod p) {
    d.remainder += p.numeratorNanos % p.denominator;
    d.nanos += p.numeratorNanos / p.denominator + d.remainder / p.denominator;
    d.remainder %= p.denominator;
    return d;
}

constexpr std::uint32_t kMostQuietTicks = 4096;  // a sleep's reach, in ticks
enum class Quiet : std::uint8_t { Stopped, WorkNext, PlanAgain };

// Sleeps over the coming ticks that have nothing to do and then runs them at once (their
// counters and phases still move), so only ticks with work wake the thread. A nudge (a data
// write that brought work forward, a command, MIDI input) ends the sleep early: the ticks
// whose time has come run, and the plan is made again.
Quiet sleepOverQuietTicks(Deadline& last) {
    {
        std::lock_guard hold(rtLock);
        rt.nudged = false;
    }
    const std::uint32_t quiet = vmpuPlanQuietTicks(kMostQuietTicks);
    if (quiet == 0) return Quiet::WorkNext;
    const TickPeriod p = vmpuTickPeriod();
    Deadline work = last;
    for (std::uint32_t i = 0; i <= quiet; ++i) work = nextDeadline(work, p);
    bool nudged = false;
    {
        std::unique_lock hold(rtLock);
        const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(work.nanos)};
        nudged = rtWake.wait_until(hold, until, [] { return rt.nudged || !rt.running; });
        if (!rt.running) return Quiet::Stopped;
    }
    const std::int64_t now = monotonicNanos();
    std::uint32_t passed = 0;
    for (Deadline next = nextDeadline(last, p); passed < quiet && next.nanos <= now;
         next = nextDeadline(next, p), ++passed)
        last = next;
    if (passed > 0) quietTicks(passed, last.nanos, p.numeratorNanos / p.denominator);
    return nudged ? Quiet::PlanAgain : Quiet::WorkNext;
}

// Deadlines are absolute: deadline += period, with the fractional nanoseconds carried, and the
// period re-read after every tick so tempo changes apply from the next one.
void clockLoop() {
    nameThisThread("tram-clock");
    bool promoted = promoteToRealtime(kClockPriority);
    {
        std::lock_guard hold(rtLock);
        rt.statistics.realtime = promoted;
    }
    while (waitUntilRunnable()) {
        // A run starts now: its first tick is one period away, like the card's.
        Deadline last{monotonicNanos(), 0};
        {
            std::lock_guard hold(rtLock);
            rt.statistics.runStartMicros = (last.nanos - epochNanos()) / 1000;
            rt.tickMicros = rt.statistics.runStartMicros;
        }
        for (;;) {
            std::int64_t period = 0;
            std::int64_t base = 0;  // the period's whole nanoseconds, without the carry
            if (vmpuFollowsMidiClock()) {
                if (vmpuGrantedTicks() == 0) break;
                std::lock_guard hold(rtLock);
                period = rt.grantedSpacingNanos;
                last.nanos += period;
            } else {
                if (!vmpuClockRunning()) break;
                Quiet q = sleepOverQuietTicks(last);
                if (q == Quiet::Stopped) return;
                if (q == Quiet::PlanAgain) continue;
                TickPeriod p = vmpuTickPeriod();
                base = p.numeratorNanos / p.denominator;
                Deadline next = nextDeadline(last, p);
                period = next.nanos - last.nanos;
                last = next;
            }
            sleepUntil(last.nanos);
            std::int64_t woke = monotonicNanos();
            if (!vmpuFollowsMidiClock()) {
                // A tempo change the host answered after this period was read (a conductor
                // answer comes once the tick is over) still applies to it, as it would have
                // on the card, whose next tick was milliseconds away.
                TickPeriod p = vmpuTickPeriod();
                std::int64_t changed = p.numeratorNanos / p.denominator;
                if (changed != base && changed > 0) {
                    last.nanos += changed - base;
                    period += changed - base;
                    sleepUntil(last.nanos);
                    woke = monotonicNanos();
                }
            }
            {
                std::lock_guard hold(rtLock);
                if (!rt.running) return;
                rt.periodMicros = period / 1000 > 0 ? period / 1000 : 1;
            }
            if (woke - last.nanos > kResyncNanos) {
                last.nanos = woke;
                std::lock_guard hold(rtLock);
                ++rt.statistics.resyncs;
                rt.statistics.runStartMicros = -1;  // the ideal times of this run are lost
            }
            tick(last.nanos, woke);
        }
    }
}
}  // namespace

bool startRealtimeClock() {
    setVmpuPlanHook(nudgeRealtimeClock);
    vmpuRequestAtWorkTicks(true);
    std::lock_guard hold(rtLock);
    if (rt.running) return true;
    epochNanos();
    rt = {};
    rt.running = true;
    try {
        rtThread = std::thread(clockLoop);
    } catch (...) {
        rt.running = false;
        return false;
    }
    return true;
}

void stopRealtimeClock() {
    {
        std::lock_guard hold(rtLock);
        if (!rt.running) return;
        rt.running = false;
    }
    rtWake.notify_all();
    if (rtThread.joinable()) rtThread.join();
    vmpuRequestAtWorkTicks(false);
}

void nudgeRealtimeClock() {
    {
        std::lock_guard hold(rtLock);
        if (!rt.running) return;
        rt.nudged = true;
    }
    rtWake.notify_all();
}

void realtimeMidiIn(std::span<const std::uint8_t> bytes, std::int64_t arrivalMicros) {
    std::int64_t tickMicros = 0;
    std::int64_t periodMicros = 1;
    {
        std::lock_guard hold(rtLock);
        tickMicros = rt.tickMicros;
        periodMicros = rt.periodMicros;
    }
    std::uint32_t ticksAgo = 0;
    if (arrivalMicros < tickMicros && vmpuClockRunning())
        ticksAgo = static_cast<std::uint32_t>((tickMicros - arrivalMicros + periodMicros - 1) /
                                              periodMicros);
    // Each 0xF8 first releases what the previous one granted and was not yet spent; the ticks
    // it grants are spread over the spacing of the last two.
    std::size_t from = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != 0xF8 || !vmpuFollowsMidiClock()) continue;
        vmpuMidiIn(bytes.subspan(from, i - from), ticksAgo);
        std::uint32_t unspent = vmpuGrantedTicks();
        if (unspent > 0) vmpuAdvanceTicks(unspent);
        vmpuMidiIn(bytes.subspan(i, 1), ticksAgo);
        std::int64_t granted = vmpuGrantedTicks();
        {
            std::lock_guard hold(rtLock);
            if (rt.lastF8Micros >= 0 && arrivalMicros > rt.lastF8Micros && granted > 0)
                rt.grantedSpacingNanos = (arrivalMicros - rt.lastF8Micros) * 1000 / granted;
            rt.lastF8Micros = arrivalMicros;
        }
        from = i + 1;
    }
    vmpuMidiIn(bytes.subspan(from), ticksAgo);
    nudgeRealtimeClock();
    signalInterrupt();
}

std::int64_t currentTickMicros() {
    std::lock_guard hold(rtLock);
    return rt.running ? rt.tickMicros : clockMicros();
}

std::int64_t outputDueMicros() {
    if (!inTick) return clockMicros();
    std::lock_guard hold(rtLock);
    return rt.tickMicros;
}

ClockStatistics realtimeClockStatistics() {
    std::lock_guard hold(rtLock);
    return rt.statistics;
}

TickTimes realtimeTickTimes() {
    std::lock_guard hold(rtLock);
    return rt.times;
}

}  // namespace tram::platform
