// A scripted play through the whole real-time path: the environment picks the log backend,
// the clock thread and the delivery thread run, and the log shows every note at its tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "mpu/scripted_host.h"
#include "platform/midi_system.h"
#include "platform/virtual_mpu.h"
#include "support/test_state.h"

namespace tram::mpu {
namespace {

using Note = std::tuple<std::uint32_t, int, int, int>;  // tick, status, key, velocity

class LogPlay : public test::StateTest {
  protected:
    void TearDown() override {
        mpuRemove();
        platform::stopMidiSystem();
        unsetenv("TRAM_MIDI_OUT");
        unsetenv("TRAM_MIDI_IN");
        std::remove(path.c_str());
        StateTest::TearDown();
    }
    std::string path = testing::TempDir() + "log_play_" + std::to_string(getpid()) + ".log";
};

TEST_F(LogPlay, ThousandNotesLogTwoThousandNoteLinesAtTheirTicks) {
    setenv("TRAM_MIDI_OUT", ("log:" + path).c_str(), 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    std::string where = platform::startMidiSystem();
    EXPECT_EQ(where, "MIDI goes to the log file " + path + ".");
    useMpuPort(virtualMpuPort());
    ASSERT_TRUE(mpuInstall(2, 0x330));
    ASSERT_TRUE(mpuReinit());
    ASSERT_TRUE(mpuSetTempo(250));  // 2 ms ticks

    // Note i starts at tick 2i on MPU track i mod 8 and lasts 5 ticks; a gap of 300 ticks in
    // the middle makes the script use a timing overflow.
    std::vector<Note> expected;
    test::scriptedHost = {};
    for (int i = 0; i < 1000; ++i) {
        auto start = static_cast<std::uint32_t>(2 * i + (i >= 500 ? 300 : 0));
        auto status = static_cast<std::uint8_t>(0x90 | (i % 8));
        auto key = static_cast<std::uint8_t>(36 + i % 60);
        auto& track = test::scriptedHost.tracks[static_cast<std::size_t>(i % 8)];
        track.push_back({start, {status, key, 100}});
        track.push_back({start + 5, {status, key, 0}});
        expected.emplace_back(start, status, key, 100);
        expected.emplace_back(start + 5, status, key, 0);
    }
    for (auto& track : test::scriptedHost.tracks)
        std::stable_sort(track.begin(), track.end(),
                         [](const auto& a, const auto& b) { return a.tick < b.tick; });
    test::startScriptedPlay();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!allEnded() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(allEnded());
    mpuStopPlay();
    mpuRemove();
    platform::stopMidiSystem();

    std::ifstream log(path);
    std::vector<Note> logged;
    std::string line;
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        long long micros = 0;
        std::uint32_t tick = 0;
        std::vector<int> bytes;
        std::string hex;
        fields >> micros >> tick;
        while (fields >> hex) bytes.push_back(std::stoi(hex, nullptr, 16));
        if (bytes.size() == 3 && (bytes[0] & 0xF0) == 0x90)
            logged.emplace_back(tick, bytes[0], bytes[1], bytes[2]);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged.size(), 2000u);
    EXPECT_EQ(logged, expected);
}

}  // namespace
}  // namespace tram::mpu
