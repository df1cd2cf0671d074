// A song played through the engine into a real synthesizer, on a JACK server of its own name
// on the dummy driver with jack_rec recording the synthesizer's audio: fluidsynth as a JACK
// client reached through the JACK backend, and the built-in synthesizer (TRAM_MIDI_OUT=synth)
// with its audio through JACK. The recording must hold sound from the first note to the end
// of the last. It fails, never skips, when a program cannot be started.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "midi/play_fixture.h"
#include "midi/playback.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "platform/midi_backend.h"
#include "platform/midi_ports_file.h"
#include "platform/midi_system.h"
#include "support/jack_processes.h"
#include "support/temp_dir.h"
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

// A TCP port nothing listens on now. fluidsynth's server mode (what keeps it running without
// a shell) listens on one, by default 9800; another fluidsynth on the machine holding that
// one would make ours give up its server and exit.
int freeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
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
        for (const char* v : {"TRAM_MIDI_OUT", "TRAM_MIDI_IN", "TRAM_SYNTH_AUDIO", "TRAM_SOUNDFONT",
                              "ALSA_CONFIG_PATH", "XDG_CONFIG_HOME"})
            unsetenv(v);
        for (const std::string& f : {jackdLog, synthLog, recorderLog, wav}) std::remove(f.c_str());
        StateTest::TearDown();
    }
    std::string temp(const char* name) {
        return testing::TempDir() + name + std::to_string(getpid());
    }

    void startServer() {
        jackd =
            spawn({"jackd", "-n", server, "-d", "dummy", "-r", std::to_string(kRate), "-p", "256"},
                  jackdLog);
        ASSERT_GT(jackd, 0);
        ASSERT_TRUE(waitForPort("")) << "no JACK server:\n" << tram::test::readLog(jackdLog);
    }
    // jack_rec on the client's two audio ports; returns once it writes.
    void startRecorder(const std::string& client) {
        recorder = spawn({"jack_rec", "-f", wav, "-d", std::to_string(kRecordSeconds), "-b", "16",
                          client + ":left", client + ":right"},
                         recorderLog);
        ASSERT_GT(recorder, 0);
        // On a loaded machine the recorder may take a while to connect.
        std::error_code ec;
        for (int i = 0; i < 500 && !(std::filesystem::file_size(wav, ec) > 4096 && !ec); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_GT(std::filesystem::file_size(wav, ec), 4096u) << tram::test::readLog(recorderLog);
    }
    // The interface on the started MIDI system.
    void startInterface() {
        mpu::useMpuPort(mpu::virtualMpuPort());
        ASSERT_TRUE(mpu::mpuInstall(2, 0x330));
        ASSERT_TRUE(mpu::mpuReinit());
    }
    void playToTheEnd() {
        ASSERT_TRUE(startPlayback(false));
        for (int i = 0; i < 1000 && !mpu::allEnded(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(mpu::allEnded());
        playbackIdle();
        EXPECT_FALSE(isPlaying());
    }
    // Five notes 120 ticks apart, 100 ticks long, at tempo 100 (5 ms ticks).
    void playPhrase(std::uint8_t program) {
        ASSERT_NO_FATAL_FAILURE(startInterface());
        test::setTrack(0, {{0, 0xC0, program, 0},
                           {0, 0x90, 60, 110, 100},
                           {120, 0x90, 64, 110, 100},
                           {240, 0x90, 67, 110, 100},
                           {360, 0x90, 72, 110, 100},
                           {480, 0x90, 67, 110, 100}});
        ASSERT_NO_FATAL_FAILURE(playToTheEnd());
    }
    void useBuiltInSynthesizer() {
        setenv("TRAM_MIDI_OUT", "synth", 1);
        setenv("TRAM_MIDI_IN", "none", 1);
        setenv("TRAM_SYNTH_AUDIO", "jack", 1);
        setenv("TRAM_SOUNDFONT", kSoundFont, 1);
    }
    // The recording once jack_rec has finished, channels interleaved.
    std::vector<std::int16_t> recording(int& channels) {
        for (int i = 0; i < 500 && waitpid(recorder, nullptr, WNOHANG) != recorder; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        recorder = -1;
        std::vector<std::int16_t> samples = tram::test::wavSamples(wav, channels);
        EXPECT_FALSE(samples.empty()) << tram::test::readLog(recorderLog);
        EXPECT_GT(channels, 0);
        return samples;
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

// The samples from the first to the last one at or above `audible`; empty when none is.
std::span<const std::int16_t> audiblePart(const std::vector<std::int16_t>& samples, int audible) {
    std::size_t first = samples.size(), last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < audible) continue;
        first = std::min(first, i);
        last = i;
    }
    if (first == samples.size()) return {};
    return std::span(samples).subspan(first, last - first + 1);
}

// The audible part of a recording (above about -40 dB of full scale), which must last as long
// as the song and end within a release after it.
std::span<const std::int16_t> songPart(const std::vector<std::int16_t>& samples, int channels) {
    const auto sounding = audiblePart(samples, 330);
    EXPECT_FALSE(sounding.empty()) << "the recording is silent";
    const double seconds = static_cast<double>(sounding.size()) / channels / kRate;
    EXPECT_GE(seconds, kSongSeconds - 0.1);
    EXPECT_LE(seconds, kSongSeconds + 2.5) << "sound long past the end of the song";
    return sounding;
}

TEST_F(SynthPlay, RecordedAudioSoundsForTheWholeSong) {
    ASSERT_TRUE(std::filesystem::exists(kSoundFont)) << kSoundFont;
    ASSERT_NO_FATAL_FAILURE(startServer());
    const std::string synthName = "fs_" + std::to_string(getpid());
    const int shellPort = freeTcpPort();
    ASSERT_GT(shellPort, 0) << "no free TCP port for fluidsynth's server";
    synth = spawn({"fluidsynth", "-a", "jack", "-m", "jack", "-i", "-s", "-g", "1.0", "-o",
                   "shell.port=" + std::to_string(shellPort), "-o", "audio.jack.id=" + synthName,
                   "-o", "midi.jack.id=" + synthName, "-o", "audio.jack.autoconnect=0", kSoundFont},
                  synthLog);
    ASSERT_GT(synth, 0);
    ASSERT_TRUE(waitForPort(synthName + ":midi_00")) << tram::test::readLog(synthLog);
    ASSERT_NO_FATAL_FAILURE(startRecorder(synthName));

    setenv("TRAM_MIDI_OUT", ("jack:" + synthName + ":midi_00").c_str(), 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    const std::string where = platform::startMidiSystem();
    ASSERT_NE(where.find("JACK"), std::string::npos) << where;
    ASSERT_NO_FATAL_FAILURE(playPhrase(0));  // piano

    int channels = 0;
    const std::vector<std::int16_t> samples = recording(channels);
    ASSERT_GT(channels, 0);
    songPart(samples, channels);
}

TEST_F(SynthPlay, BuiltInSynthesizerSoundsFromTheFirstNoteToTheEndOfTheLast) {
    ASSERT_TRUE(std::filesystem::exists(kSoundFont)) << kSoundFont;
    ASSERT_NO_FATAL_FAILURE(startServer());
    useBuiltInSynthesizer();
    const std::string where = platform::startMidiSystem();
    EXPECT_EQ(where, std::string("MIDI goes to the built-in synthesizer (sound font ") +
                         kSoundFont + ", audio through jack).");
    ASSERT_NO_FATAL_FAILURE(startRecorder("trambelo_synth"));
    ASSERT_NO_FATAL_FAILURE(playPhrase(19));  // an organ holds its notes

    int channels = 0;
    const std::vector<std::int16_t> samples = recording(channels);
    ASSERT_GT(channels, 0);
    const auto sounding = songPart(samples, channels);
    // Never silent while a note sounds: no 20 ms without a sample above -50 dB until the
    // last note ends (the 20-tick gaps between the notes hold the organ's release).
    const auto window = static_cast<std::size_t>(0.02 * kRate) * static_cast<std::size_t>(channels);
    const auto noteEnd = static_cast<std::size_t>((kSongSeconds - 0.05) * kRate) * channels;
    for (std::size_t at = 0; at + window <= std::min(noteEnd, sounding.size()); at += window) {
        const auto part = sounding.subspan(at, window);
        const bool heard = std::any_of(part.begin(), part.end(),
                                       [](std::int16_t x) { return std::abs(x) >= 100; });
        ASSERT_TRUE(heard) << "silent " << static_cast<double>(at) / channels / kRate
                           << " s after the first note";
    }
}

TEST_F(SynthPlay, BuiltInSynthesizerSoundsEachNoteAtItsTime) {
    ASSERT_TRUE(std::filesystem::exists(kSoundFont)) << kSoundFont;
    ASSERT_NO_FATAL_FAILURE(startServer());
    useBuiltInSynthesizer();
    platform::startMidiSystem();
    ASSERT_NO_FATAL_FAILURE(startRecorder("trambelo_synth"));
    ASSERT_NO_FATAL_FAILURE(startInterface());
    // Six wood-block hits 0.6 s apart: each has died away before the next.
    test::setTrack(0, {{0, 0x99, 76, 110, 10},
                       {120, 0x99, 76, 110, 10},
                       {240, 0x99, 76, 110, 10},
                       {360, 0x99, 76, 110, 10},
                       {480, 0x99, 76, 110, 10},
                       {600, 0x99, 76, 110, 10}});
    ASSERT_NO_FATAL_FAILURE(playToTheEnd());

    int channels = 0;
    const std::vector<std::int16_t> samples = recording(channels);
    ASSERT_GT(channels, 0);
    std::vector<std::size_t> onsets;  // frames
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t frame = i / static_cast<std::size_t>(channels);
        if (std::abs(samples[i]) < 2000) continue;
        if (onsets.empty() || frame > onsets.back() + kRate / 4) onsets.push_back(frame);
    }
    ASSERT_EQ(onsets.size(), 6u);
    // Placed inside the audio stream at their due times: 0.6 s apart to within the
    // synthesizer's own 64-frame blocks, where a buffer's jitter would be a 256-frame period.
    for (std::size_t n = 1; n < onsets.size(); ++n) {
        const auto spacing = static_cast<long>(onsets[n] - onsets[n - 1]);
        EXPECT_NEAR(spacing, static_cast<long>(0.6 * kRate), 96) << "hit " << n;
    }
}

TEST_F(SynthPlay, AutoPicksTheSynthesizerWhenNothingTakesMidiAndJackWhileAPortDoes) {
    ASSERT_TRUE(std::filesystem::exists(kSoundFont)) << kSoundFont;
    ASSERT_NO_FATAL_FAILURE(startServer());
    // No ALSA sequencer, no kept port, nothing named: the automatic choice alone.
    const tram::test::TempDir home;
    tram::test::writeFileText(home / "alsa.conf", "");
    setenv("ALSA_CONFIG_PATH", (home / "alsa.conf").c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    setenv("TRAM_SYNTH_AUDIO", "jack", 1);
    setenv("TRAM_SOUNDFONT", kSoundFont, 1);
    EXPECT_EQ(platform::startMidiSystem(),
              std::string("MIDI goes to the built-in synthesizer (sound font ") + kSoundFont +
                  ", audio through jack).");
    // MIDI In keeps its own automatic choice.
    EXPECT_EQ(platform::midiBackendName(platform::PortDirection::In), "JACK");
    platform::stopMidiSystem();

    const std::string client = "dump_" + std::to_string(getpid());
    pid_t dump = spawn({"jack_midi_dump", "-a", client}, recorderLog);
    ASSERT_GT(dump, 0);
    ASSERT_TRUE(waitForPort(client + ":input")) << tram::test::readLog(recorderLog);
    EXPECT_EQ(platform::startMidiSystem(), "MIDI goes to " + client + ":input through JACK.");

    // Chosen in MIDI Ports, the synthesizer plays at once and is kept for the next start.
    ASSERT_TRUE(
        platform::chooseMidiPort(platform::PortDirection::Out, {platform::BackendKind::Synth, ""}));
    EXPECT_EQ(platform::midiBackendName(platform::PortDirection::Out), "the built-in synthesizer");
    EXPECT_EQ(platform::readMidiPortsFile().out, "synth");
    platform::stopMidiSystem();
    EXPECT_EQ(platform::startMidiSystem().rfind("MIDI goes to the built-in synthesizer", 0), 0u);
    platform::stopMidiSystem();
    stop(dump);
}

TEST_F(SynthPlay, StartUpLineSaysWhyTheSynthesizerWasNotChosen) {
    setenv("TRAM_MIDI_OUT", "synth", 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    setenv("TRAM_SOUNDFONT", "/nonexistent/font.sf2", 1);
    const std::string where = platform::startMidiSystem();
    EXPECT_NE(where.find("TRAM_SOUNDFONT names no file: /nonexistent/font.sf2"), std::string::npos)
        << where;
    EXPECT_EQ(where.rfind("MIDI goes nowhere", 0), 0u) << where;
}

}  // namespace
}  // namespace tram::midi
