// Backend selection words, and the raw backend on a named pipe: never hangs on a pipe
// without a reader, never creates a file, and carries bytes both ways.
#include "platform/midi_backend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/small_file_system.h"
#include "support/temp_dir.h"
#include "support/test_state.h"

namespace tram::platform {
namespace {

// The kind ends at the first colon and the rest is the target, further colons included: alsa:128:0
// gives the target 128:0. A raw or log spec with no target is refused, and so is none with one.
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

// Guards received, which collect fills while a test is polling it.
std::mutex receivedLock;
std::vector<std::uint8_t> received;
// Joins messages into one run of bytes, so tests can check content and order but not where a
// message began.
void collect(std::span<const std::uint8_t> bytes, std::int64_t) {
    std::lock_guard hold(receivedLock);
    received.insert(received.end(), bytes.begin(), bytes.end());
}

class RawBackend : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // received outlives a test; leftover bytes would end the next test's wait too early.
        received.clear();
    }
    void TearDown() override {
        unlink(fifo.c_str());
        StateTest::TearDown();
    }
    // The process id keeps test programs running side by side from sharing a pipe.
    std::string fifo = testing::TempDir() + "raw_midi_" + std::to_string(getpid());
};

TEST_F(RawBackend, PipeWithoutReaderFailsAtOnceAndNothingIsCreated) {
    auto out = openMidiBackend({BackendKind::Raw, fifo}, nullptr, true);
    EXPECT_FALSE(out.ok());
    std::string missing = fifo + "_missing";
    EXPECT_FALSE(openMidiBackend({BackendKind::Raw, missing}, nullptr, true).ok());
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
}

TEST_F(RawBackend, BytesBothWays) {
    // The input has to be open first: as the test above shows, an output that finds the pipe
    // without a reader fails.
    auto in = openMidiBackend({BackendKind::Raw, fifo}, collect, false);
    ASSERT_TRUE(in.ok()) << in.error().detail;
    auto out = openMidiBackend({BackendKind::Raw, fifo}, nullptr, true);
    ASSERT_TRUE(out.ok()) << out.error().detail;
    const std::uint8_t note[] = {0x90, 0x3C, 0x64};
    (*out)->send(note, 0, 0);
    // Waits up to about a second, 500 times 2 ms. The inner block gives the lock back before
    // sleeping, or collect could not add bytes during the pause.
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

// What the program does for the whole process: a reader that leaves makes writes fail
// with EPIPE instead of killing us.
class BrokenPipes : public RawBackend {
  protected:
    void SetUp() override {
        RawBackend::SetUp();
        // Keeps the earlier handler for TearDown, since the signal setting belongs to the whole
        // process and would carry over into later tests.
        old_ = std::signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override {
        std::signal(SIGPIPE, old_);
        RawBackend::TearDown();
    }
    // Sends until the backend gives up (a pipe holds 64 KiB before a write fails).
    static void sendUntilLost(MidiBackend& out) {
        const std::uint8_t note[] = {0x90, 0x3C, 0x64};
        // The limit of 100000 messages of 3 bytes is 300000 bytes, well over what the pipe holds,
        // so the loop ends even if no loss is ever noticed.
        for (int i = 0; i < 100000 && !out.isLost(); ++i) {
            out.send(note, 0, 0);
            if (i % 64 == 0) out.drain();
        }
        out.drain();
    }
    void (*old_)(int) = SIG_DFL;
};

TEST_F(BrokenPipes, AReaderThatLeavesStopsTheOutputWithOneReport) {
    for (BackendKind kind : {BackendKind::Raw, BackendKind::Log}) {
        // Opened non-blocking so that it returns without a writer. It is there to let the backend
        // open; closing it below leaves the pipe without a reader and makes writes fail.
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        auto out = openMidiBackend({kind, fifo}, nullptr, true);
        ASSERT_TRUE(out.ok()) << out.error().detail;
        EXPECT_TRUE((*out)->takeLoss().empty());
        close(reader);
        sendUntilLost(**out);
        EXPECT_TRUE((*out)->isLost());
        EXPECT_EQ((*out)->takeLoss(), fifo + ": Broken pipe");
        EXPECT_TRUE((*out)->takeLoss().empty()) << "reported once";
    }
}

TEST_F(BrokenPipes, ALogIntoAPipeWithoutReaderFailsAtOnce) {
    // The open runs on its own thread so that one that blocks can be reported instead of hanging
    // the test.
    auto opening = std::async(std::launch::async, [&] {
        return openMidiBackend({BackendKind::Log, fifo}, nullptr, true);
    });
    if (opening.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // lets the open go on
        // The reader stays until the open has returned. The future from std::async waits in its
        // destructor, so leaving with the open still blocked would hang the test.
        opening.wait();
        close(reader);
        FAIL() << "the open waited for a reader";
    }
    auto out = opening.get();
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().detail, fifo + ": No such device or address");
}

TEST(LogBackend, AFullDiskStopsTheLogWithOneReport) {
    test::TempDir dir;
    test::SmallFileSystem disk(dir / "disk", "size=8k");
    ASSERT_TRUE(disk.isMounted()) << disk.whyNot();
    const std::string path = (dir / "disk" / "out.log").string();
    auto out = openMidiBackend({BackendKind::Log, path}, nullptr, true);
    ASSERT_TRUE(out.ok()) << out.error().detail;
    const std::uint8_t note[] = {0x90, 0x3C, 0x64};
    // A log line for this note takes at least 12 bytes, with its leading space and line end, so
    // 2000 messages come to 24000 bytes or more, nearly three times the 8k disk.
    for (int i = 0; i < 2000; ++i) (*out)->send(note, 0, static_cast<std::uint32_t>(i));
    (*out)->drain();
    EXPECT_TRUE((*out)->isLost());
    EXPECT_EQ((*out)->takeLoss(), path + ": No space left on device");
    EXPECT_TRUE((*out)->takeLoss().empty()) << "reported once";
}

// Input from a pipe outlives its writers: one leaves, the next one's bytes still arrive.
TEST_F(RawBackend, InputPipeKeepsReadingAcrossWriters) {
    auto in = openMidiBackend({BackendKind::Raw, fifo}, collect, false);
    ASSERT_TRUE(in.ok()) << in.error().detail;
    // Gives up silently after about a second; the comparison at the end then shows what is
    // missing.
    auto waitFor = [](std::size_t count) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard hold(receivedLock);
                if (received.size() >= count) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    const std::vector<std::vector<std::uint8_t>> messages{{0x90, 0x3C, 0x64}, {0x80, 0x3C, 0x00}};
    std::size_t expected = 0;
    for (const auto& message : messages) {
        auto out = openMidiBackend({BackendKind::Raw, fifo}, nullptr, true);
        ASSERT_TRUE(out.ok()) << out.error().detail;
        (*out)->send(message, 0, 0);
        // expected is the running total, 3 and then 6, because received is not cleared between the
        // two writers.
        waitFor(expected += message.size());
    }  // each writer closes before the next opens
    std::lock_guard hold(receivedLock);
    EXPECT_EQ(received, (std::vector<std::uint8_t>{0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00}));
}

}  // namespace
}  // namespace tram::platform
