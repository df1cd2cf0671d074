// The real-time clock behind the driver: following an external MIDI clock without running
// ahead of it, and stamping recorded input by its arrival time, not by when it was handled.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "mpu/scripted_host.h"
#include "platform/midi_system.h"
#include "platform/mpu_clock.h"
#include "support/test_state.h"

namespace tram::mpu {
namespace {

// Guards recorded, because the record handler may append from a thread other than the one the test
// polls on.
std::mutex recordedLock;
std::vector<std::uint8_t> recorded;

class RealtimeClock : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        // Both variables are in place before the MIDI system starts and are removed only after it
        // has stopped, so neither reaches another test.
        setenv("TRAM_MIDI_OUT", ("log:" + path).c_str(), 1);
        setenv("TRAM_MIDI_IN", "none", 1);
        platform::startMidiSystem();
        useMpuPort(virtualMpuPort());
        ASSERT_TRUE(mpuInstall(2, 0x330));
        ASSERT_TRUE(mpuReinit());
        // recorded is global and outlives the fixture, so bytes left by an earlier test have to
        // go.
        std::lock_guard hold(recordedLock);
        recorded.clear();
    }
    void TearDown() override {
        // The clock test has already removed the interface and stopped the MIDI system when it
        // gets here, so both calls must bear being repeated.
        clearMpuHandlers();
        mpuRemove();
        platform::stopMidiSystem();
        unsetenv("TRAM_MIDI_OUT");
        unsetenv("TRAM_MIDI_IN");
        std::remove(path.c_str());
        StateTest::TearDown();
    }
    // (hand-over microseconds, tick) of each note line in the log.
    std::vector<std::pair<long long, std::uint32_t>> loggedNotes() {
        std::vector<std::pair<long long, std::uint32_t>> notes;
        std::ifstream log(path);
        std::string line;
        while (std::getline(log, line)) {
            std::istringstream fields(line);
            long long micros = 0;
            std::uint32_t tick = 0;
            std::string status;
            fields >> micros >> tick >> status;
            // The status is matched as two characters of text beginning with 9, so a note-on with
            // velocity 0 counts as a note line too.
            if (status.size() == 2 && status[0] == '9') notes.emplace_back(micros, tick);
        }
        return notes;
    }
    // The process id keeps test processes running side by side from sharing a log.
    std::string path = testing::TempDir() + "rt_clock_" + std::to_string(getpid()) + ".log";
};

TEST_F(RealtimeClock, FollowsIncomingMidiClockWithoutRunningAhead) {
    ASSERT_TRUE(mpuSetClockSource(1));
    test::scriptedHost = {};
    test::scriptedHost.tracks[0] = {{60, {0x90, 0x3C, 0x64}}, {120, {0x90, 0x3C, 0x00}}};
    test::startScriptedPlay();
    std::vector<long long> arrivals;
    // Each clock is worth five ticks: 12 clocks reach tick 60 and 24 reach 120. The time is taken
    // before the hand-over, so it is a lower bound for whatever that clock lets out.
    for (int i = 0; i < 24; ++i) {
        arrivals.push_back(platform::clockMicros());
        const std::uint8_t clock[] = {0xF8};
        platform::realtimeMidiIn(clock, arrivals.back());
        std::this_thread::sleep_for(std::chrono::milliseconds(6));
    }
    for (int i = 0; i < 400 && !allEnded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(allEnded());
    // The log is read only after the MIDI system has stopped, so nothing is still writing to it.
    mpuRemove();
    platform::stopMidiSystem();
    auto notes = loggedNotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].second, 60u);
    EXPECT_EQ(notes[1].second, 120u);
    // Tick 60 is granted by the 12th clock, tick 120 by the 24th: never before them.
    EXPECT_GE(notes[0].first, arrivals[11]);
    EXPECT_GE(notes[1].first, arrivals[23]);
}

TEST_F(RealtimeClock, RecordedInputIsStampedByItsArrival) {
    setRecordByteHandler([](std::uint8_t b) {
        std::lock_guard hold(recordedLock);
        recorded.push_back(b);
    });
    ASSERT_TRUE(mpuStartRecord(true));  // tempo 100: 5 ms ticks
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::uint8_t first[] = {0x90, 0x3C, 0x64};
    long long firstArrival = platform::clockMicros();
    platform::realtimeMidiIn(first, firstArrival);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Arrived 20 ms after the first, handed over 40 ms later than that.
    const std::uint8_t second[] = {0x90, 0x3E, 0x64};
    platform::realtimeMidiIn(second, firstArrival + 20000);
    for (int i = 0; i < 400; ++i) {
        {
            std::lock_guard hold(recordedLock);
            // Two notes make eight bytes, a timing byte and three message bytes each. The inner
            // block frees the lock before the sleep so that the handler can append.
            if (recorded.size() >= 8) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard hold(recordedLock);
    ASSERT_EQ(recorded.size(), 8u);
    EXPECT_EQ((std::vector<std::uint8_t>(recorded.begin() + 5, recorded.end())),
              (std::vector<std::uint8_t>{0x90, 0x3E, 0x64}));
    // 20 ms between arrivals at 5 ms a tick is 4; one tick either way is allowed for where the
    // arrivals fall within a tick.
    int timing = recorded[4];
    EXPECT_GE(timing, 3);
    EXPECT_LE(timing, 5) << "four ticks after the first note, not sixteen";
}

}  // namespace
}  // namespace tram::mpu
