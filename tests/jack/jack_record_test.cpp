// A take from a real JACK server: the test starts its own server (dummy driver, a name of its
// own), the program's input port listens, and a small client of the test's own plays notes
// into it at chosen times while the driver records on the real clock. Every note must be kept
// in order, each within one tick of its frame. It fails, never skips, when the server cannot
// be started.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "midi/recording.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "platform/foreground_hooks.h"
#include "platform/midi_backend.h"
#include "platform/midi_system.h"
#include "platform/mpu_clock.h"
#include "store/song_settings.h"
#include "store/track_table.h"
#include "support/jack_processes.h"
#include "support/test_state.h"

namespace tram::midi {
namespace {

constexpr std::int64_t kMicrosPerTick = 5000;  // tempo 100
constexpr int kNotes = 60;

class JackRecord : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        server = "tram_rec_" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
    }
    void TearDown() override {
        platform::setForegroundHooks({});
        mpu::mpuRemove();
        platform::stopMidiSystem();
        tram::test::stopProcess(jackd);
        unsetenv("TRAM_MIDI_OUT");
        unsetenv("TRAM_MIDI_IN");
        std::remove(jackdLog.c_str());
        StateTest::TearDown();
    }
    std::string server;
    std::string jackdLog = testing::TempDir() + "jackd_rec_" + std::to_string(getpid()) + ".log";
    pid_t jackd = -1;
};

TEST_F(JackRecord, TakeHoldsEveryNoteInOrderWithinOneTickOfItsFrame) {
    jackd = tram::test::spawnLogged(
        {"jackd", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"}, jackdLog);
    ASSERT_GT(jackd, 0) << "jackd could not be started";
    ASSERT_TRUE(tram::test::waitForJackPort("", 100)) << tram::test::readLog(jackdLog);
    setenv("TRAM_MIDI_OUT", "none", 1);
    setenv("TRAM_MIDI_IN", "jack", 1);
    const std::string where = platform::startMidiSystem();
    ASSERT_TRUE(tram::test::waitForJackPort("trambelo:midi_in", 100)) << where;
    mpu::useMpuPort(mpu::virtualMpuPort());
    ASSERT_TRUE(mpu::mpuInstall(2, 0x330));
    ASSERT_TRUE(mpu::mpuReinit());
    ASSERT_TRUE(mpu::mpuSetTempo(100));
    store::songSettings.countIn = 0;
    store::songSettings.metronomeRecording = 0;
    store::songSettings.sendSongPosition = 0;
    platform::ForegroundHooks hooks;
    hooks.waitBriefly = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    platform::setForegroundHooks(hooks);

    // The test's own client, connected to the program's input port.
    auto player =
        platform::openMidiBackend({platform::BackendKind::Jack, "trambelo:midi_in"}, nullptr, true);
    ASSERT_TRUE(player.ok()) << player.error().detail;
    ASSERT_TRUE(startRecording());
    const std::int64_t t0 = platform::clockMicros() + 100'000;
    std::vector<std::int64_t> due;
    for (int i = 0; i < kNotes; ++i) {
        const std::int64_t on = t0 + i * 7 * kMicrosPerTick + (i % 3) * 1700;
        const auto key = static_cast<std::uint8_t>(40 + i);
        const std::uint8_t noteOn[] = {0x90, key, 100};
        const std::uint8_t noteOff[] = {0x80, key, 0};
        const std::int64_t wait = on - platform::clockMicros() - 20'000;
        if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
        (*player)->send(noteOn, on, 0);
        (*player)->send(noteOff, on + 3 * kMicrosPerTick, 0);
        due.push_back(on);
    }
    std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                  std::chrono::milliseconds(300));
    stopRecording(false);  // no question hook: the take is kept

    const store::EventList& list = store::trackTable.tracks[0].events;
    ASSERT_EQ(list.count, kNotes);
    const store::Event* e = store::eventAddress(list);
    for (int i = 0; i < kNotes; ++i) {
        EXPECT_EQ(e[i].data1, 40 + i) << "in order";
        const double written = static_cast<double>(due[static_cast<std::size_t>(i)] - due[0]) /
                               static_cast<double>(kMicrosPerTick);
        const long got = static_cast<long>(e[i].time) - static_cast<long>(e[0].time);
        EXPECT_LE(std::labs(got - std::lround(written)), 1) << "note " << i;
        EXPECT_LE(std::abs(static_cast<int>(e[i].duration) - 3), 1) << "note " << i;
    }
}

}  // namespace
}  // namespace tram::midi
