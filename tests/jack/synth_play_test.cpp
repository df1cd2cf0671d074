// A song played through the engine into a real synthesizer: a JACK server of its own name on
// the dummy driver, fluidsynth as a JACK client with a General MIDI sound font, the JACK
// backend connected to its MIDI input and jack_rec recording its audio. The recording must
// hold sound from the first note to the end of the last. It fails, never skips, when a
// program cannot be started.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "midi/jack_processes.h"
#include "midi/play_fixture.h"
#include "midi/playback.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "platform/midi_backend.h"
#include "platform/midi_system.h"
#include "support/test_state.h"
#include "support/wav_file.h"

namespace tram::midi {
namespace {

constexpr int kRate = 48000;
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kSongSeconds = 2.9;  // the last note ends at tick 580, 5 ms a tick
constexpr int kRecordSeconds = 6;

pid_t spawn(const std::vector<std::string>& args, const std::string& output) {
    return tram::test::spawnLogged(args, output, true);
}
void stop(pid_t pid) {
    tram::test::stopProcess(pid);
}
bool waitForPort(const std::string& port) {
    return tram::test::waitForJackPort(port, 200);
}

class SynthPlay : public tram::test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        server = "tram_synth_" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
    }
    void TearDown() override {
        if (isPlaying()) stopPlayback(false);
        mpu::mpuRemove();
        platform::stopMidiSystem();
        stop(recorder);
        stop(synth);
        stop(jackd);
        unsetenv("TRAM_MIDI_OUT");
        unsetenv("TRAM_MIDI_IN");
        for (const std::string& f : {jackdLog, synthLog, recorderLog, wav}) std::remove(f.c_str());
        StateTest::TearDown();
    }
    std::string temp(const char* name) {
        return testing::TempDir() + name + std::to_string(getpid());
    }

    std::string server;
    std::string jackdLog = temp("jackd_synth_");
    std::string synthLog = temp("fluidsynth_");
    std::string recorderLog = temp("jack_rec_");
    std::string wav = temp("synth_play_") + ".wav";
    pid_t jackd = -1;
    pid_t synth = -1;
    pid_t recorder = -1;
};

TEST_F(SynthPlay, RecordedAudioSoundsForTheWholeSong) {
    ASSERT_TRUE(std::filesystem::exists(kSoundFont)) << kSoundFont;
    jackd = spawn({"jackd", "-n", server, "-d", "dummy", "-r", std::to_string(kRate), "-p", "256"},
                  jackdLog);
    ASSERT_GT(jackd, 0);
    ASSERT_TRUE(waitForPort("")) << "no JACK server:\n" << tram::test::readLog(jackdLog);
    const std::string synthName = "fs_" + std::to_string(getpid());
    synth = spawn({"fluidsynth", "-a", "jack", "-m", "jack", "-i", "-s", "-g", "1.0", "-o",
                   "audio.jack.id=" + synthName, "-o", "midi.jack.id=" + synthName, "-o",
                   "audio.jack.autoconnect=0", kSoundFont},
                  synthLog);
    ASSERT_GT(synth, 0);
    ASSERT_TRUE(waitForPort(synthName + ":midi_00")) << tram::test::readLog(synthLog);
    recorder = spawn({"jack_rec", "-f", wav, "-d", std::to_string(kRecordSeconds), "-b", "16",
                      synthName + ":left", synthName + ":right"},
                     recorderLog);
    ASSERT_GT(recorder, 0);

    setenv("TRAM_MIDI_OUT", ("jack:" + synthName + ":midi_00").c_str(), 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    const std::string where = platform::startMidiSystem();
    ASSERT_NE(where.find("JACK"), std::string::npos) << where;
    mpu::useMpuPort(mpu::virtualMpuPort());
    ASSERT_TRUE(mpu::mpuInstall(2, 0x330));
    ASSERT_TRUE(mpu::mpuReinit());
    // A piano phrase: five notes 120 ticks apart, 100 ticks long, at tempo 100 (5 ms ticks).
    test::setTrack(0, {{0, 0xC0, 0, 0},
                       {0, 0x90, 60, 110, 100},
                       {120, 0x90, 64, 110, 100},
                       {240, 0x90, 67, 110, 100},
                       {360, 0x90, 72, 110, 100},
                       {480, 0x90, 67, 110, 100}});
    // On a loaded machine the recorder may take a while to connect: play only once it writes.
    std::error_code ec;
    for (int i = 0; i < 500 && !(std::filesystem::file_size(wav, ec) > 4096 && !ec); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GT(std::filesystem::file_size(wav, ec), 4096u) << tram::test::readLog(recorderLog);
    ASSERT_TRUE(startPlayback(false));
    for (int i = 0; i < 1000 && !mpu::allEnded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(mpu::allEnded());
    playbackIdle();
    EXPECT_FALSE(isPlaying());
    for (int i = 0; i < 500 && waitpid(recorder, nullptr, WNOHANG) != recorder; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    recorder = -1;

    int channels = 0;
    std::vector<std::int16_t> samples = tram::test::wavSamples(wav, channels);
    ASSERT_FALSE(samples.empty()) << tram::test::readLog(recorderLog);
    ASSERT_GT(channels, 0);
    // Audible: above about -40 dB of full scale.
    constexpr int kAudible = 330;
    std::size_t first = samples.size(), last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < kAudible) continue;
        first = std::min(first, i);
        last = i;
    }
    ASSERT_LT(first, samples.size()) << "the recording is silent";
    const double sounding = static_cast<double>(last - first) / channels / kRate;
    EXPECT_GE(sounding, kSongSeconds - 0.1);
    EXPECT_LE(sounding, kSongSeconds + 2.5) << "sound long past the end of the song";
}

}  // namespace
}  // namespace tram::midi
