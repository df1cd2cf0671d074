// Slow system-exclusive sending (option -d) in the real program, in tmux: an Auto bank of six
// bytes, sent as its work file loads, reaches the MIDI Out log one piece per line and a named
// pipe one byte at a time, each a whole timer tick after the one before; a key pressed during
// the send ends the message with F7.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "support/temp_dir.h"
#include "support/test_state.h"
#include "support/tmux_session.h"
#include "sysx/sysx_banks.h"
#include "workfile/work_file_writer.h"

namespace tram::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kProgram = builtProgram("trambelo").string();
constexpr const char* kStarted = "Tempo\xe2\x96\xba";  // the status window's label and ►
// The timer tick: 65536 ticks an hour, 54,931.6 microseconds.
constexpr long long kTickMicros = 3'600'000'000LL / 65536;
const std::vector<std::string> kBank = {"F0", "41", "10", "42", "12", "F7"};

struct Piece {
    long long micros;   // when it was handed over (log) or read (pipe)
    std::string bytes;  // hex, space-separated
};

// The exclusive pieces in the MIDI Out log, up to the first other message.
std::vector<Piece> exclusivePiecesInLog(const fs::path& log) {
    std::vector<Piece> pieces;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Piece p{};
        unsigned tick = 0;
        fields >> p.micros >> tick;
        std::getline(fields, p.bytes);
        if (!p.bytes.empty() && p.bytes[0] == ' ') p.bytes.erase(0, 1);
        const bool isExclusive = p.bytes.rfind("F0", 0) == 0 || p.bytes.rfind("F7", 0) == 0 ||
                                 (!p.bytes.empty() && p.bytes[0] < '8');
        if (!isExclusive) break;
        pieces.push_back(p);
    }
    return pieces;
}

// Reads a named pipe from before the program opens it, noting when each byte arrived.
class PipeReader {
  public:
    explicit PipeReader(const fs::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ >= 0) thread_ = std::thread([this] { readLoop(); });
    }
    ~PipeReader() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    bool isOpen() const { return fd_ >= 0; }
    std::vector<Piece> bytes() {
        std::lock_guard hold(lock_);
        return bytes_;
    }

  private:
    void readLoop() {
        pollfd fds{fd_, POLLIN, 0};
        while (!stop_) {
            if (::poll(&fds, 1, 20) <= 0 || (fds.revents & POLLIN) == 0) {
                // Before the program opens its end, and after, a pipe without a writer.
                if (fds.revents & POLLHUP)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            unsigned char buffer[256];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            const long long at = std::chrono::duration_cast<std::chrono::microseconds>(
                                     Clock::now().time_since_epoch())
                                     .count();
            std::lock_guard hold(lock_);
            for (ssize_t i = 0; i < n; ++i) {
                char two[3];
                std::snprintf(two, sizeof two, "%02X", buffer[i]);
                bytes_.push_back({at, two});
            }
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::vector<Piece> bytes_;
};

// The exclusive bytes that reached the pipe, up to their F7.
std::vector<Piece> firstMessage(const std::vector<Piece>& bytes) {
    std::vector<Piece> message;
    for (const Piece& b : bytes) {
        if (message.empty() && b.bytes != "F0") continue;
        message.push_back(b);
        if (b.bytes == "F7") break;
    }
    return message;
}

std::string joined(const std::vector<Piece>& pieces) {
    std::string text;
    for (const Piece& p : pieces) text += (text.empty() ? "" : " ") + p.bytes;
    return text;
}

class SlowSysexInTmux : public TmuxTest<StateTest> {
  protected:
    SlowSysexInTmux() : TmuxTest({"trambelo"}) {}
    void SetUp() override {
        TmuxTest::SetUp();
        if (HasFatalFailure()) return;
        const std::uint8_t bank[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7};
        ASSERT_TRUE(sysx::setBankData(0, bank));
        sysx::setAuto(0, true);
        const std::vector<std::uint8_t> bytes = workfile::songBytes();
        std::ofstream(dir.path() / "BANK.WRK", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    bool start(const std::string& midiOut) {
        return tmux.start(
            dir.path(), kProgram, {"-d", "BANK.WRK"},
            {"TRAM_MPU=virtual", "TRAM_MIDI_OUT=" + midiOut, "TRAM_MIDI_IN=none", "TERM=xterm"});
    }
    void quit() {
        tmux.send("M-f");
        ASSERT_TRUE(tmux.waitFor("Quit")) << tmux.screen();
        tmux.send("q");
        ASSERT_TRUE(tmux.waitFor("EXIT=0", 10000)) << tmux.screen();
    }
    TempDir dir;
    TmuxSession tmux;
};

TEST_F(SlowSysexInTmux, TheLogHasOnePieceATickApartForEachByte) {
    const fs::path log = dir.path() / "out.log";
    ASSERT_TRUE(start("log:" + log.string()));
    ASSERT_TRUE(tmux.waitFor(kStarted, 10000)) << tmux.screen();
    // Six bytes take five ticks and a little; the message line goes when the send is done.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_TRUE(tmux.waitFor("BANK")) << tmux.screen();
    quit();
    // The log is complete once the program has ended.
    const std::vector<Piece> pieces = exclusivePiecesInLog(log);
    ASSERT_EQ(pieces.size(), kBank.size()) << joined(pieces);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].bytes, kBank[i]) << i;
        if (i > 0) {
            EXPECT_GE(pieces[i].micros - pieces[i - 1].micros, kTickMicros) << i;
        }
    }
}

// The pipe's reader notes arrival times itself, a few milliseconds late at worst.
TEST_F(SlowSysexInTmux, APipeReceivesEachByteApartAndAKeyEndsTheMessageWithF7) {
    constexpr long long kReaderSlackMicros = 5000;
    const fs::path pipe = dir.path() / "midi_out";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    {
        PipeReader reader(pipe);
        ASSERT_TRUE(reader.isOpen());
        ASSERT_TRUE(start("raw:" + pipe.string()));
        ASSERT_TRUE(tmux.waitFor(kStarted, 10000)) << tmux.screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        const std::vector<Piece> message = firstMessage(reader.bytes());
        ASSERT_EQ(message.size(), kBank.size()) << joined(message);
        for (std::size_t i = 0; i < message.size(); ++i) {
            EXPECT_EQ(message[i].bytes, kBank[i]) << i;
            if (i > 0) {
                EXPECT_GE(message[i].micros - message[i - 1].micros,
                          kTickMicros - kReaderSlackMicros)
                    << i;
            }
        }
        quit();
    }

    // Again, with a key pressed once the second byte is out.
    PipeReader reader(pipe);
    ASSERT_TRUE(reader.isOpen());
    TmuxSession again;
    ASSERT_TRUE(again.start(dir.path(), kProgram, {"-d", "BANK.WRK"},
                            {"TRAM_MPU=virtual", "TRAM_MIDI_OUT=raw:" + pipe.string(),
                             "TRAM_MIDI_IN=none", "TERM=xterm"}));
    bool isSecondOut = false;
    for (int waited = 0; waited < 10000 && !isSecondOut; waited += 2) {
        isSecondOut = firstMessage(reader.bytes()).size() >= 2;
        if (!isSecondOut) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(isSecondOut) << joined(reader.bytes());
    again.send("z");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const std::vector<Piece> cut = firstMessage(reader.bytes());
    ASSERT_GE(cut.size(), 3u) << joined(cut);
    EXPECT_LT(cut.size(), kBank.size()) << "ended early: " << joined(cut);
    EXPECT_EQ(cut.back().bytes, "F7") << joined(cut);
    for (std::size_t i = 0; i + 1 < cut.size(); ++i) EXPECT_EQ(cut[i].bytes, kBank[i]) << i;
}

}  // namespace
}  // namespace tram::test
