// Backend selection words, and the raw backend on a named pipe: never hangs on a pipe
// without a reader, never creates a file, and carries bytes both ways.
#include "platform/midi_backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_state.h"

namespace tram::platform {
namespace {

// A word splits at its first colon and the rest is taken whole, so "jack:fluidsynth:midi_00" gives
// Jack with target "fluidsynth:midi_00". Empty text counts as "auto". A target is optional for
// alsa, required for raw and log, and refused for none; nullopt marks a refusal.
TEST(MidiBackendSpec, Words) {
    struct Case {
        const char* text;
        std::optional<BackendSpec> spec;
    };
    const Case cases[] = {
        {"", BackendSpec{BackendKind::Auto, ""}},
        {"auto", BackendSpec{BackendKind::Auto, ""}},
        {"alsa", BackendSpec{BackendKind::Alsa, ""}},
        {"alsa:128:0", BackendSpec{BackendKind::Alsa, "128:0"}},
        {"jack:fluidsynth:midi_00", BackendSpec{BackendKind::Jack, "fluidsynth:midi_00"}},
        {"raw:/dev/snd/midiC1D0", BackendSpec{BackendKind::Raw, "/dev/snd/midiC1D0"}},
        {"log:/tmp/out.log", BackendSpec{BackendKind::Log, "/tmp/out.log"}},
        {"none", BackendSpec{BackendKind::None, ""}},
        {"raw", std::nullopt},
        {"log:", std::nullopt},
        {"none:x", std::nullopt},
        {"midi", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseBackendSpec(c.text), c.spec) << c.text;
}

// Guards the received bytes between collect and the polling test body. SetUp clears them without
// it, before the test has opened a backend.
std::mutex receivedLock;
std::vector<std::uint8_t> received;
void collect(std::span<const std::uint8_t> bytes, std::int64_t) {
    std::lock_guard hold(receivedLock);
    received.insert(received.end(), bytes.begin(), bytes.end());
}

class RawBackend : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        // mkfifo fails when the name exists, so TearDown must unlink it before the next test. The
        // process id in the name keeps parallel runs apart.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        received.clear();
    }
    void TearDown() override {
        unlink(fifo.c_str());
        StateTest::TearDown();
    }
    std::string fifo = testing::TempDir() + "raw_midi_" + std::to_string(getpid());
};

TEST_F(RawBackend, PipeWithoutReaderFailsAtOnceAndNothingIsCreated) {
    // A blocking open for writing would wait here until some reader came.
    auto out = openMidiBackend({BackendKind::Raw, fifo}, nullptr, true);
    EXPECT_FALSE(out.ok());
    std::string missing = fifo + "_missing";
    EXPECT_FALSE(openMidiBackend({BackendKind::Raw, missing}, nullptr, true).ok());
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
}

TEST_F(RawBackend, BytesBothWays) {
    auto in = openMidiBackend({BackendKind::Raw, fifo}, collect, false);
    ASSERT_TRUE(in.ok()) << in.error().detail;
    // The reading side has to be open first, or this open fails as in the test before.
    auto out = openMidiBackend({BackendKind::Raw, fifo}, nullptr, true);
    ASSERT_TRUE(out.ok()) << out.error().detail;
    const std::uint8_t note[] = {0x90, 0x3C, 0x64};
    (*out)->send(note, 0, 0);
    // Waits up to about a second (500 rounds of 2 ms). The lock is released before each sleep so
    // that collect can get in.
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard hold(receivedLock);
            if (received.size() >= 3) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::lock_guard hold(receivedLock);
    EXPECT_EQ(received, (std::vector<std::uint8_t>{0x90, 0x3C, 0x64}));
}

}  // namespace
}  // namespace tram::platform
