// Wake-ups while a song plays, beside the ticks that have something to send. A small song
// (16 tracks, a note every eighth on each, the tracks' phases spread) plays through the
// playback engine, the real-time clock, the delivery thread and the log backend. Over the
// measured time it counts every thread's voluntary context switches except this program's
// own main thread (which only sleeps), the ticks the clock ran, the ticks that put something
// on MIDI Out (notes or MIDI clocks, from the log), and the clock-to-host messages the host
// counted (from Now). The log backend's writer stands in for the port and is listed apart:
// the ALSA backend writes from the clock's own thread, and JACK's period thread runs whether
// we play or not. The program's foreground is not here: its status refresh while playing adds
// 18.2 wake-ups a second on top. Prints, last, "play_wakeups_per_s: X" (every thread but the
// log's writer).
// Options: --seconds N (measured time, default 10), --clock-to-host N (ticks per clock-to-host
// message; default the program's own, 1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "midi/playback.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "platform/midi_system.h"
#include "platform/mpu_clock.h"
#include "platform/state_reset.h"
#include "store/event_list.h"
#include "store/track_table.h"
#include "time/markers.h"
#include "time/tempo_map.h"
#include "wake_ups.h"

namespace {
using namespace tram;
namespace fs = std::filesystem;

constexpr int kSettleSeconds = 2;
constexpr const char* kLogWriter = "tram-log";

// Distinct ticks of the log's lines handed over within [from, to).
std::set<store::Tick> ticksWithOutput(const std::string& path, std::int64_t from, std::int64_t to) {
    std::ifstream log(path);
    std::string line;
    std::set<store::Tick> ticks;
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        long long micros = 0;
        store::Tick tick = 0;
        fields >> micros >> tick;
        if (micros >= from && micros < to) ticks.insert(tick);
    }
    return ticks;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 10;
    int clockToHost = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--clock-to-host") == 0)
            clockToHost = std::clamp(std::atoi(argv[i + 1]), 1, 64);
    }
    tram::resetAllState();
    const std::string path = "/tmp/bench_play_wakeups_" + std::to_string(getpid()) + ".log";
    setenv("TRAM_MIDI_OUT", ("log:" + path).c_str(), 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    std::printf("%s\n", platform::startMidiSystem().c_str());
    mpu::useMpuPort(mpu::virtualMpuPort());
    mpu::mpuInstall(2, 0x330);
    // The song outlasts the measured time: tempo 120 at timebase 120 is 240 ticks a second.
    const auto ticks = static_cast<store::Tick>((seconds + kSettleSeconds + 5) * 240);
    if (!mpu::mpuReinit() || !bench::buildEighthsSong(ticks)) {
        std::printf("the virtual interface did not answer, or the song did not fit\n");
        return 1;
    }
    if (clockToHost > 0) mpu::mpuSetClockToHostInterval(clockToHost);
    midi::startPlayback(false);
    std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));

    const std::map<int, bench::ThreadCount> before =
        bench::wakeUpsByThread("/proc/self/task", gettid());
    const std::uint64_t ticksBefore = platform::realtimeClockStatistics().ticks;
    const store::Tick nowBefore = time::nowTick();
    const std::int64_t from = platform::clockMicros();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const std::int64_t to = platform::clockMicros();
    const std::map<int, bench::ThreadCount> after =
        bench::wakeUpsByThread("/proc/self/task", gettid());
    const std::uint64_t ticksRun = platform::realtimeClockStatistics().ticks - ticksBefore;
    const store::Tick nowMoved = time::nowTick() - nowBefore;
    const bool ended = mpu::allEnded();

    midi::stopPlayback(false);
    mpu::mpuRemove();
    platform::stopMidiSystem();
    const std::set<store::Tick> outputTicks = ticksWithOutput(path, from, to);
    std::remove(path.c_str());

    const double elapsed = static_cast<double>(to - from) / 1e6;
    const int interval = std::max(1, mpu::clockToHostInterval());
    // Ticks with something to send: MIDI Out's, and those whose clock-to-host message moved Now.
    std::set<store::Tick> workTicks = outputTicks;
    for (store::Tick t = nowBefore + 1; t <= nowBefore + nowMoved; ++t)
        if (t % static_cast<store::Tick>(interval) == 0) workTicks.insert(t);
    std::printf("playing %d tracks, a note every %u ticks each, %.1f s after %d s%s\n",
                bench::kEighthsTracks, bench::kEighthsSpacing, elapsed, kSettleSeconds,
                ended ? " (the song ENDED early)" : "");
    long total = 0;
    long logWriter = 0;
    for (const auto& [thread, count] : after) {
        const auto was = before.find(thread);
        const long woke = count.wakeUps - (was == before.end() ? 0 : was->second.wakeUps);
        std::printf("thread %d (%s): %ld wake-ups\n", thread, count.name.c_str(), woke);
        (count.name == kLogWriter ? logWriter : total) += woke;
    }
    std::printf("ticks_per_s: %.1f\n", static_cast<double>(ticksRun) / elapsed);
    std::printf("ticks_with_midi_out_per_s: %.1f (notes or MIDI clocks)\n",
                static_cast<double>(outputTicks.size()) / elapsed);
    std::printf("clock_to_host_per_s: %.1f (interval %d%s)\n",
                static_cast<double>(nowMoved) / interval / elapsed, interval,
                interval == 1 ? ": every tick has a clock for the host" : "");
    std::printf("ticks_with_events_or_clocks_per_s: %.1f\n",
                static_cast<double>(workTicks.size()) / elapsed);
    std::printf("log_writer_wakeups_per_s: %.1f (the port's stand-in, not counted below)\n",
                static_cast<double>(logWriter) / elapsed);
    std::printf("play_wakeups_per_s: %.1f\n", static_cast<double>(total) / elapsed);
    return 0;
}
