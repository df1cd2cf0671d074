// MIDI thru while the song plays: notes written into a named pipe (the raw MIDI In backend)
// at their own times, one every 7 ms on channel 16, while eight play tracks send a message
// every 2 ms tick each (the load of bench_timing), all through the driver and the delivery
// thread with the log backend out. For each note, the time from its write to the hand-over
// of its thru copy, beside the floor of the same run (absolute-deadline sleeps, no work).
// Options: --seconds N (default 20), --floor-seconds N (default 10, split).
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
constexpr std::int64_t kNoteSpacingMicros = 7000;

// Writes the notes at their times; each write's clockMicros, in order.
std::vector<std::int64_t> writeNotes(const std::string& fifo, int seconds) {
    std::vector<std::int64_t> written;
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return written;
    const std::int64_t start = platform::clockMicros() + 200'000;
    const std::int64_t count = seconds * 1'000'000 / kNoteSpacingMicros;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t due = start + i * kNoteSpacingMicros;
        const std::int64_t wait = due - platform::clockMicros();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
        const auto key = static_cast<std::uint8_t>(i % 128);
        const std::uint8_t note[] = {0x9F, key, static_cast<std::uint8_t>(i % 2 == 0 ? 64 : 0)};
        written.push_back(platform::clockMicros());
        if (::write(fd, note, sizeof note) != static_cast<ssize_t>(sizeof note)) break;
    }
    ::close(fd);
    return written;
}

bool playAndMeasure(int seconds, const std::string& dir, std::vector<double>& delays) {
    const std::string log = dir + "/out.log";
    const std::string fifo = dir + "/in";
    if (::mkfifo(fifo.c_str(), 0600) != 0) return false;
    setenv("TRAM_MIDI_OUT", ("log:" + log).c_str(), 1);
    setenv("TRAM_MIDI_IN", ("raw:" + fifo).c_str(), 1);
    std::printf("%s\n", platform::startMidiSystem().c_str());
    mpu::useMpuPort(mpu::virtualMpuPort());
    mpu::mpuInstall(2, 0x330);
    if (!mpu::mpuReinit() || !mpu::mpuSetTempo(250) || !mpu::mpuMidiThru(true)) {
        std::printf("the virtual interface did not answer\n");
        return false;
    }
    bench::buildBusyTracks(seconds, kPeriodMicros);
    test::startScriptedPlay();
    const std::vector<std::int64_t> written = writeNotes(fifo, seconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    mpu::mpuStopPlay();
    mpu::mpuRemove();
    platform::stopMidiSystem();

    std::ifstream in(log);
    std::string line;
    std::size_t next = 0;
    while (std::getline(in, line) && next < written.size()) {
        std::istringstream fields(line);
        long long micros = 0;
        std::uint32_t tick = 0;
        std::string status;
        fields >> micros >> tick >> status;
        if (status != "9F") continue;  // the thru copies alone
        delays.push_back(static_cast<double>(micros - written[next++]));
    }
    std::printf("thru: %zu notes written, %zu copies handed over\n", written.size(), next);
    return !written.empty() && next == written.size();
}

}  // namespace

int main(int argc, char** argv) {
    const bench::RunLengths lengths = bench::parseRunLengths(argc, argv);
    char pattern[] = "/tmp/bench_thru_XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (dir == nullptr) return 1;
    const int half = (lengths.floorSeconds + 1) / 2;
    std::printf("floor: absolute-deadline sleeps of 2 ms, %d s before and after\n", half);
    std::vector<double> floorSamples = bench::measureFloor(half, kPeriodMicros);
    std::printf("thru: notes every 7 ms on channel 16 under 8 busy tracks at 2 ms ticks, %d s\n",
                lengths.seconds);
    std::vector<double> delays;
    const bool ok = playAndMeasure(lengths.seconds, dir, delays);
    std::vector<double> after = bench::measureFloor(half, kPeriodMicros);
    floorSamples.insert(floorSamples.end(), after.begin(), after.end());
    std::remove((std::string(dir) + "/out.log").c_str());
    std::remove((std::string(dir) + "/in").c_str());
    ::rmdir(dir);
    const bench::Figures floor = bench::figuresOf(floorSamples);
    const bench::Figures thru = bench::figuresOf(delays);
    bench::print("floor", floor, floorSamples.size());
    bench::print("thru", thru, delays.size());
    std::printf("thru_p99_us: %.1f\n", thru.p99);
    std::printf("floor_p99_us: %.1f\n", floor.p99);
    std::printf("ratio: %.2f\n", floor.p99 > 0 ? thru.p99 / floor.p99 : 0.0);
    return ok ? 0 : 1;
}
