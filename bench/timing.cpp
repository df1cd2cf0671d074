// Timing of the real-time path: the real-time clock with the log backend at tempo 250 (2 ms
// ticks), eight play tracks with a message every tick each, answered by a scripted host
// through the driver and the delivery thread. Every logged message's hand-over time is
// compared with its ideal time (run start + tick x 2 ms). In the same run, the machine's
// floor: a loop of absolute-deadline sleeps with no work, at the same period and priority.
// Options: --seconds N (clock run, default 20), --floor-seconds N (default 10, split).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "busy_tracks.h"
#include "lateness.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "mpu/scripted_host.h"
#include "platform/midi_system.h"
#include "platform/mpu_clock.h"

namespace {
using namespace tram;

constexpr std::int64_t kPeriodMicros = 2000;

bool playAndMeasure(int seconds, const std::string& path, std::vector<double>& lateness) {
    setenv("TRAM_MIDI_OUT", ("log:" + path).c_str(), 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    std::printf("%s\n", platform::startMidiSystem().c_str());
    mpu::useMpuPort(mpu::virtualMpuPort());
    mpu::mpuInstall(2, 0x330);
    if (!mpu::mpuReinit() || !mpu::mpuSetTempo(250)) {
        std::printf("the virtual interface did not answer\n");
        return false;
    }
    bench::buildBusyTracks(seconds, kPeriodMicros);
    test::startScriptedPlay();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 10);
    while (!mpu::allEnded() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    platform::ClockStatistics stats = platform::realtimeClockStatistics();
    mpu::mpuStopPlay();
    mpu::mpuRemove();
    platform::stopMidiSystem();
    std::printf("clock: %llu ticks, SCHED_FIFO %s, resyncs %llu, all end %s\n",
                static_cast<unsigned long long>(stats.ticks), stats.realtime ? "yes" : "no",
                static_cast<unsigned long long>(stats.resyncs),
                mpu::allEnded() ? "reached" : "NOT reached");
    if (stats.runStartMicros < 0) return false;

    std::ifstream log(path);
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        long long micros = 0;
        std::uint32_t tick = 0;
        std::string status;
        fields >> micros >> tick >> status;
        // Only what the clock sent: the script's notes and MIDI clocks after tick 0 (the start
        // and stop commands send the rest from the foreground).
        if (tick == 0 || (status[0] != '9' && status != "F8")) continue;
        double ideal =
            static_cast<double>(stats.runStartMicros + std::int64_t{tick} * kPeriodMicros);
        lateness.push_back(static_cast<double>(micros) - ideal);
    }
    return mpu::allEnded();
}
}  // namespace

int main(int argc, char** argv) {
    const bench::RunLengths lengths = bench::parseRunLengths(argc, argv);
    const std::string path = "/tmp/bench_timing_" + std::to_string(getpid()) + ".log";
    return bench::measureAgainstFloor(
        lengths.floorSeconds, kPeriodMicros, [&](std::vector<double>& lateness) {
            std::printf("clock: tempo 250 (2 ms ticks), 8 busy tracks, log backend, %d s\n",
                        lengths.seconds);
            const bool ok = playAndMeasure(lengths.seconds, path, lateness);
            std::remove(path.c_str());
            return ok;
        });
}
