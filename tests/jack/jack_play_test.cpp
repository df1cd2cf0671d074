// A scripted play through the JACK backend into a real JACK server: the test starts its own
// server (dummy driver, a name of its own so parallel runs never meet) and jack_midi_dump,
// plays notes through the driver, the clock thread and the delivery thread, and checks that
// every event arrives in order at its frame within one period of the ideal spacing. It fails,
// never skips, when the server or the dump cannot be started.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "mpu/scripted_host.h"
#include "platform/foreground_hooks.h"
#include "platform/midi_backend.h"
#include "platform/midi_system.h"
#include "platform/mpu_clock.h"
#include "support/jack_processes.h"
#include "support/test_state.h"
#include "sysx/sysex_send.h"
#include "sysx/sysx_banks.h"

namespace tram::midi {
namespace {

constexpr int kRate = 48000;
constexpr int kPeriodFrames = 256;
// Multiplying first keeps the division exact: 48000 * 5 / 1000 = 240 frames. This holds only while
// a test leaves the tempo at 100. A tick is thus slightly shorter than the 256-frame period.
constexpr int kFramesPerTick = kRate * 5 / 1000;  // tempo 100: 5 ms ticks

pid_t spawn(const std::vector<std::string>& args, const std::string& output) {
    return tram::test::spawnLogged(args, output);
}
void stop(pid_t pid) {
    tram::test::stopProcess(pid);
}
bool waitForPort(const std::string& port) {
    return tram::test::waitForJackPort(port, 100);
}

class JackPlay : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        server = "tram_mpu_" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
    }
    void TearDown() override {
        platform::setForegroundHooks({});
        mpu::mpuRemove();
        platform::stopMidiSystem();
        stop(dump);
        stop(jackd);
        unsetenv("TRAM_MIDI_OUT");
        unsetenv("TRAM_MIDI_IN");
        std::remove(jackdLog.c_str());
        std::remove(dumpLog.c_str());
        StateTest::TearDown();
    }

    // A failed ASSERT returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    void startServer() {
        jackd = spawn({"jackd", "-n", server, "-d", "dummy", "-r", std::to_string(kRate), "-p",
                       std::to_string(kPeriodFrames)},
                      jackdLog);
        ASSERT_GT(jackd, 0) << "jackd could not be started";
        ASSERT_TRUE(waitForPort("")) << "no JACK server:\n" << tram::test::readLog(jackdLog);
    }

    std::string server;
    std::string jackdLog = testing::TempDir() + "jackd_" + std::to_string(getpid()) + ".log";
    std::string dumpLog = testing::TempDir() + "dump_" + std::to_string(getpid()) + ".log";
    pid_t jackd = -1;
    // -1 means no process. A test that stops the dump itself puts -1 back, so TearDown doesn't
    // signal a process id that may since belong to another process.
    pid_t dump = -1;
};

struct Received {
    long long frame;
    std::vector<int> bytes;
};

// jack_midi_dump -a prints one event a line: its absolute frame, a colon, the bytes in hex.
std::vector<Received> parseDump(const std::string& text) {
    std::vector<Received> events;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        auto colon = line.find(':');
        // Lines without a colon, or without a number before it, are skipped as the tool's other
        // output.
        if (colon == std::string::npos) continue;
        Received r{};
        try {
            r.frame = std::stoll(line.substr(0, colon));
        } catch (...) {
            continue;
        }
        // For example, "4800: 90 30 64 note on" gives frame 4800 and bytes 0x90, 0x30, 0x64;
        // "note" is not two characters long and ends the loop.
        std::istringstream bytes(line.substr(colon + 1));
        std::string hex;
        // The bytes come first; a description in words may follow them.
        while (bytes >> hex && hex.size() == 2 && std::isxdigit(hex[0]) && std::isxdigit(hex[1]))
            r.bytes.push_back(std::stoi(hex, nullptr, 16));
        events.push_back(r);
    }
    return events;
}

// Guards both vectors below, which the input callback fills while the test polls them.
std::mutex inputLock;
std::vector<std::uint8_t> inputBytes;
std::vector<std::int64_t> inputTimes;
void collectInput(std::span<const std::uint8_t> bytes, std::int64_t arrivalMicros) {
    std::lock_guard hold(inputLock);
    inputBytes.insert(inputBytes.end(), bytes.begin(), bytes.end());
    // One time per call, not per byte, so the first entry belongs to the chunk that holds the
    // first byte.
    inputTimes.push_back(arrivalMicros);
}

TEST_F(JackPlay, InputArrivesWithItsTime) {
    {
        std::lock_guard hold(inputLock);
        inputBytes.clear();
        inputTimes.clear();
    }
    ASSERT_NO_FATAL_FAILURE(startServer());
    // The input side opens first because the output below connects to its port by name.
    auto in = platform::openMidiBackend({platform::BackendKind::Jack, ""}, collectInput, false);
    ASSERT_TRUE(in.ok()) << in.error().detail;
    auto out =
        platform::openMidiBackend({platform::BackendKind::Jack, "trambelo:midi_in"}, nullptr, true);
    ASSERT_TRUE(out.ok()) << out.error().detail;
    const std::uint8_t note[] = {0x91, 0x40, 0x50};
    std::int64_t sent = platform::clockMicros();
    (*out)->send(note, sent, 0);
    // Waits at most about a second (200 * 5 ms). The inner block releases the lock before each
    // sleep so the callback can get in.
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard hold(inputLock);
            if (inputBytes.size() >= 3) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Declared after both backends, so it is released before they are destroyed and a late
    // callback cannot block on it while they close.
    std::lock_guard hold(inputLock);
    ASSERT_EQ(inputBytes, (std::vector<std::uint8_t>{0x91, 0x40, 0x50}));
    // Placed one period after it was due, and stamped from its frame: within a few periods.
    std::int64_t periodMicros = std::int64_t{kPeriodFrames} * 1000000 / kRate;
    // A period is 256 * 1000000 / 48000 = 5333 microseconds, so the stamp may lie from 5333 before
    // to 21332 after the send time.
    EXPECT_GE(inputTimes[0], sent - periodMicros);
    EXPECT_LE(inputTimes[0], sent + 4 * periodMicros);
}

TEST_F(JackPlay, NotesArriveInOrderWithinOnePeriodOfTheirSpacing) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    std::string dumpClient = "dump_" + std::to_string(getpid());
    dump = spawn({"jack_midi_dump", "-a", dumpClient}, dumpLog);
    ASSERT_GT(dump, 0) << "jack_midi_dump could not be started";
    ASSERT_TRUE(waitForPort(dumpClient + ":input")) << tram::test::readLog(dumpLog);

    setenv("TRAM_MIDI_OUT", ("jack:" + dumpClient + ":input").c_str(), 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    std::string where = platform::startMidiSystem();
    EXPECT_NE(where.find("JACK"), std::string::npos) << where;
    mpu::useMpuPort(mpu::virtualMpuPort());
    ASSERT_TRUE(mpu::mpuInstall(2, 0x330));
    ASSERT_TRUE(mpu::mpuReinit());
    mpu::mpuSetTempo(100);

    // 40 notes, 12 ticks apart, each 5 ticks long, on two MPU tracks.
    test::scriptedHost = {};
    std::vector<std::pair<std::uint32_t, std::vector<int>>> expected;
    for (int i = 0; i < 40; ++i) {
        auto start = static_cast<std::uint32_t>(12 + 12 * i);
        auto status = static_cast<std::uint8_t>(0x90 | (i % 2));
        auto key = static_cast<std::uint8_t>(48 + i);
        auto& track = test::scriptedHost.tracks[static_cast<std::size_t>(i % 2)];
        track.push_back({start, {status, key, 100}});
        track.push_back({start + 5, {status, key, 0}});
        expected.push_back({start, {status, key, 100}});
        expected.push_back({start + 5, {status, key, 0}});
    }
    std::sort(expected.begin(), expected.end());
    test::startScriptedPlay();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!mpu::allEnded() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(mpu::allEnded());
    platform::stopMidiSystem();  // drains the backend
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop(dump);
    dump = -1;

    std::vector<Received> notes;
    for (const Received& r : parseDump(tram::test::readLog(dumpLog)))
        if (r.bytes.size() == 3 && (r.bytes[0] & 0xF0) == 0x90) notes.push_back(r);
    ASSERT_EQ(notes.size(), expected.size()) << tram::test::readLog(dumpLog);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].bytes, expected[i].second) << "event " << i << " out of order";
        if (i == 0) continue;
        long long ideal =
            static_cast<long long>(expected[i].first - expected[i - 1].first) * kFramesPerTick;
        long long actual = notes[i].frame - notes[i - 1].frame;
        EXPECT_LE(std::llabs(actual - ideal), kPeriodFrames)
            << "event " << i << ": " << actual << " frames after the previous, ideal " << ideal;
    }
}

// Slow sending: the interface hands each byte over as it is written, and the backend places
// each at its own frame, a timer tick's worth of frames after the one before.
TEST_F(JackPlay, SlowExclusiveBytesArriveEachAtItsOwnFrame) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    std::string dumpClient = "dump_" + std::to_string(getpid());
    dump = spawn({"jack_midi_dump", "-a", dumpClient}, dumpLog);
    ASSERT_GT(dump, 0) << "jack_midi_dump could not be started";
    ASSERT_TRUE(waitForPort(dumpClient + ":input")) << tram::test::readLog(dumpLog);
    setenv("TRAM_MIDI_OUT", ("jack:" + dumpClient + ":input").c_str(), 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    platform::startMidiSystem();
    mpu::useMpuPort(mpu::virtualMpuPort());
    ASSERT_TRUE(mpu::mpuInstall(2, 0x330));
    ASSERT_TRUE(mpu::mpuReinit());

    // The program's wait is a whole timer tick (3600 s / 65536) from each byte.
    constexpr long long kTickMicros = 3'600'000'000LL / 65536 + 1;
    platform::ForegroundHooks hooks;
    hooks.waitWholeTimerTicks = [](std::uint32_t n) {
        std::this_thread::sleep_for(std::chrono::microseconds(kTickMicros * n));
    };
    platform::setForegroundHooks(hooks);
    const std::uint8_t bank[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7};
    ASSERT_TRUE(sysx::setBankData(0, bank));
    sysx::setSlowSysexSending(true);
    ASSERT_TRUE(sysx::sendSlot(0));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    platform::stopMidiSystem();  // drains the backend
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop(dump);
    dump = -1;

    std::vector<Received> pieces;
    for (const Received& r : parseDump(tram::test::readLog(dumpLog)))
        if (!r.bytes.empty() && (r.bytes[0] < 0x80 || r.bytes[0] == 0xF0 || r.bytes[0] == 0xF7))
            pieces.push_back(r);
    const std::vector<int> want = {0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7};
    ASSERT_EQ(pieces.size(), want.size()) << tram::test::readLog(dumpLog);
    // Frames convert from microseconds through the cycle's frame time: a little slack.
    constexpr long long kTickFrames = kTickMicros * kRate / 1'000'000;
    constexpr long long kSlackFrames = kRate / 1000;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].bytes, std::vector<int>{want[i]}) << i;
        if (i == 0) continue;
        EXPECT_GE(pieces[i].frame - pieces[i - 1].frame, kTickFrames - kSlackFrames) << i;
    }
}

}  // namespace
}  // namespace tram::midi
