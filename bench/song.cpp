// Timing of a whole song through the playback engine: 256 tracks of dense notes (as many as
// the heap holds, about 120,000 events), a tempo map of 250, 200 and 250 quarters a minute,
// the real-time clock, the delivery thread and the log backend. Every logged message's
// hand-over time is compared with its ideal time from the tempo map (run start + the map's
// microseconds up to its tick). In the same run, the machine's floor at 2 ms.
// Options: --seconds N (song length at tempo 250, default 20), --floor-seconds N (default 10).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "lateness.h"
#include "midi/playback.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "platform/midi_system.h"
#include "platform/mpu_clock.h"
#include "platform/state_reset.h"
#include "store/event_list.h"
#include "store/track_table.h"
#include "time/tempo_map.h"

namespace {
using namespace tram;

constexpr std::int64_t kFloorPeriodMicros = 2000;
constexpr int kEventsPerTrackLimit = 470;

// The song: track t on channel t mod 16, notes spread evenly, the tracks' phases spread over
// the spacing so every tick is about as busy as the next, each note half a spacing long; tempo 250,
// then 200 for the middle third, then 250 again.
bool buildSong(store::Tick ticks) {
    std::uint32_t room = store::eventCapacity(store::Room::LargestAfterCompaction);
    auto perTrack = std::min<std::uint32_t>(kEventsPerTrackLimit, room / store::kTrackCount);
    if (perTrack < 10) return false;
    store::Tick spacing = std::max<store::Tick>(ticks / perTrack, 2);
    for (int t = 0; t < store::kTrackCount; ++t) {
        store::Track& track = store::trackTable.tracks[static_cast<std::size_t>(t)];
        store::Event* e = store::allocateEventList(track.events, perTrack);
        if (e == nullptr) return false;
        for (std::uint32_t j = 0; j < perTrack; ++j, ++e) {
            e->time = j * spacing + static_cast<store::Tick>(t) * spacing / store::kTrackCount;
            e->status = static_cast<std::uint8_t>(0x90 | (t % 16));
            e->data1 = static_cast<std::uint8_t>(36 + (t + j) % 48);
            e->data2 = 80;
            e->duration = static_cast<std::uint16_t>(spacing / 2);
        }
        track.flags = 0;
    }
    store::computeSongEnd();
    time::setTempoInForce(0, 250, false);
    time::insertTempoChange(ticks / 3, 200, false);
    time::insertTempoChange(2 * ticks / 3, 250, false);
    std::printf("song: %d tracks x %u events (%u in all), %u ticks, spacing %u\n",
                store::kTrackCount, perTrack, perTrack * store::kTrackCount, ticks, spacing);
    return true;
}

// Microseconds from tick 0 to tick n by the tempo map.
double idealMicros(store::Tick n) {
    double micros = 0;
    for (std::size_t i = 0; i < time::tempoCount(); ++i) {
        time::TempoEntry e = time::tempoEntry(i);
        if (e.startTick >= n) break;
        store::Tick end = i + 1 < time::tempoCount() ? time::tempoEntry(i + 1).startTick : n;
        micros += static_cast<double>(std::min(end, n) - e.startTick) * e.microsecondsPerTick;
    }
    return micros;
}

bool playAndMeasure(store::Tick ticks, const std::string& path, std::vector<double>& lateness) {
    setenv("TRAM_MIDI_OUT", ("log:" + path).c_str(), 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    std::printf("%s\n", platform::startMidiSystem().c_str());
    mpu::useMpuPort(mpu::virtualMpuPort());
    mpu::mpuInstall(2, 0x330);
    if (!mpu::mpuReinit() || !buildSong(ticks)) {
        std::printf("the virtual interface did not answer, or the song did not fit\n");
        return false;
    }
    auto begin = std::chrono::steady_clock::now();
    midi::startPlayback(false);
    auto until = begin + std::chrono::milliseconds(
                             static_cast<long long>(idealMicros(ticks) / 1000) + 10000);
    while (!mpu::allEnded() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    platform::ClockStatistics stats = platform::realtimeClockStatistics();
    const platform::TickTimes times = platform::realtimeTickTimes();
    bool ended = mpu::allEnded();
    midi::stopPlayback(false);
    mpu::mpuRemove();
    platform::stopMidiSystem();
    std::printf("clock: %llu ticks, SCHED_FIFO %s, resyncs %llu, all end %s\n",
                static_cast<unsigned long long>(stats.ticks), stats.realtime ? "yes" : "no",
                static_cast<unsigned long long>(stats.resyncs), ended ? "reached" : "NOT reached");
    if (stats.runStartMicros < 0) return false;

    std::ifstream log(path);
    std::string line;
    std::size_t notes = 0;
    // Where the time goes: each tick's first hand-over, and the messages that came in a later
    // one (answers the interface did not have at the deadline).
    std::map<store::Tick, long long> firstHandOver;
    std::vector<std::pair<store::Tick, long long>> handOvers;
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        long long micros = 0;
        store::Tick tick = 0;
        std::string status;
        fields >> micros >> tick >> status;
        // What the clock sent: notes and MIDI clocks after tick 0 (the start and the stop are
        // the foreground's).
        if (tick == 0 || status.empty() || (status[0] != '9' && status != "F8")) continue;
        notes += status[0] == '9' ? 1 : 0;
        double ideal = static_cast<double>(stats.runStartMicros) + idealMicros(tick);
        lateness.push_back(static_cast<double>(micros) - ideal);
        handOvers.emplace_back(tick, micros);
        auto [at, isNew] = firstHandOver.emplace(tick, micros);
        if (!isNew) at->second = std::min(at->second, micros);
    }
    std::printf("logged: %zu note messages\n", notes);
    std::vector<double> perTick;
    for (const auto& [tick, micros] : firstHandOver)
        perTick.push_back(static_cast<double>(micros - stats.runStartMicros) - idealMicros(tick));
    std::size_t afterwards = 0;
    for (const auto& [tick, micros] : handOvers) afterwards += micros > firstHandOver[tick];
    bench::print("tick", bench::figuresOf(perTick), perTick.size());
    // The tick's first hand-over split in two: the clock thread's waking after its deadline
    // (the machine's part, as in the floor), and its work up to the end of the host's answers.
    std::size_t count = 0;
    const bench::Figures wake = bench::figuresOfBuckets(times.wakeLate, count);
    bench::print("wake", wake, count);
    const bench::Figures work = bench::figuresOfBuckets(times.work, count);
    bench::print("work", work, count);
    std::printf("messages after their tick's first hand-over: %zu of %zu\n", afterwards,
                handOvers.size());
    return ended;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::RunLengths lengths = bench::parseRunLengths(argc, argv);
    const int seconds = lengths.seconds;
    tram::resetAllState();
    std::string path = "/tmp/bench_song_" + std::to_string(getpid()) + ".log";
    auto ticks = static_cast<store::Tick>(seconds * 1'000'000 / kFloorPeriodMicros);

    return bench::measureAgainstFloor(lengths.floorSeconds, kFloorPeriodMicros,
                                      [&](std::vector<double>& lateness) {
                                          const bool ok = playAndMeasure(ticks, path, lateness);
                                          std::remove(path.c_str());
                                          return ok;
                                      });
}
