#include "platform/midi_backend_log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/mpu_clock.h"
#include "platform/thread_name.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tram::platform {

namespace {
constexpr std::size_t kRingBytes = 1 << 20;  // seconds of the busiest playback
constexpr int kRoundMillis = 20;             // how often a busy writer looks

// The clock thread formats each batch into a ring; a writer thread writes what has gathered
// with one call, so a slow disk or reader never holds up the clock. While messages flow the
// writer looks every 20 ms, and only a writer that has parked (nothing came for a round) is
// woken: the file or pipe follows playback within 20 ms without a wake-up per tick.
class LogBackend final : public MidiBackend {
  public:
    LogBackend(int fd, std::string path) : fd_(fd), path_(std::move(path)), ring_(kRingBytes) {
        wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        writer_ = std::thread([this] {
            nameThisThread("tram-log");
            writeLoop();
        });
    }
    ~LogBackend() override {
        stopping_ = true;
        wake();
        writer_.join();
        close(wakeFd_);
        close(fd_);
    }
    LogBackend(const LogBackend&) = delete;
    LogBackend& operator=(const LogBackend&) = delete;

    void send(std::span<const std::uint8_t> message, std::int64_t dueMicros,
              std::uint32_t tick) override {
        const MidiMessage one[] = {{message, tick}};
        sendBatch(one, dueMicros);
    }

    // Formatted by hand, no allocation: the clock thread calls this. Every line of a batch
    // carries the one moment the batch was handed over; the writer is woken once for it.
    void sendBatch(std::span<const MidiMessage> messages, std::int64_t) override {
        if (isLost()) return;
        constexpr char kHex[] = "0123456789ABCDEF";
        char stamp[24];
        const auto stampEnd = std::to_chars(stamp, stamp + sizeof stamp, clockMicros()).ptr;
        const auto stampLength = static_cast<std::size_t>(stampEnd - stamp);
        char line[96];
        for (const MidiMessage& m : messages) {
            std::memcpy(line, stamp, stampLength);
            std::size_t at = stampLength;
            line[at++] = ' ';
            at = static_cast<std::size_t>(std::to_chars(line + at, line + sizeof line, m.tick).ptr -
                                          line);
            for (std::uint8_t b : m.bytes) {
                if (at + 4 > sizeof line) {
                    put(line, at);
                    at = 0;
                }
                line[at++] = ' ';
                line[at++] = kHex[b >> 4];
                line[at++] = kHex[b & 0x0F];
            }
            line[at++] = '\n';
            put(line, at);
        }
        if (parked_.exchange(false)) wake();
    }

    // Bounded: a reader that stopped reading cannot hold the program.
    void drain() override {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (written_.load() != filled_.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string describe() const override { return "the log file " + path_; }
    BackendKind kind() const override { return BackendKind::Log; }

  private:
    // One producer (sends are serialised by the interface) and one consumer, the writer.
    void put(const char* bytes, std::size_t count) {
        const std::uint64_t filled = filled_.load(std::memory_order_relaxed);
        if (filled + count - written_.load(std::memory_order_acquire) > ring_.size()) return;
        for (std::size_t i = 0; i < count; ++i) ring_[(filled + i) % ring_.size()] = bytes[i];
        filled_.store(filled + count);  // ordered with parked_, so a parking writer sees it
    }

    void wake() {
        std::uint64_t one = 1;
        [[maybe_unused]] auto w = write(wakeFd_, &one, sizeof one);
    }

    void writeLoop() {
        pollfd fd{wakeFd_, POLLIN, 0};
        for (;;) {
            const std::uint64_t before = written_.load(std::memory_order_relaxed);
            writeGathered();
            if (stopping_ && written_.load() == filled_.load()) return;
            if (before == written_.load(std::memory_order_relaxed)) {
                // Nothing came during the last round: park until a send or the stop wakes us.
                parked_ = true;
                if (filled_.load() == written_.load() && !stopping_) poll(&fd, 1, -1);
                parked_ = false;
            } else {
                poll(&fd, 1, kRoundMillis);  // the stop's wake ends the round early
            }
            // Spend any wake, so a late one cannot cut the next round short.
            std::uint64_t count = 0;
            [[maybe_unused]] auto r = read(wakeFd_, &count, sizeof count);
        }
    }

    // A full pipe loses what was gathered rather than letting the ring fill; any other failed
    // write (a reader that left, a full disk) stops the log, and the foreground is told once.
    void writeGathered() {
        const std::uint64_t filled = filled_.load(std::memory_order_acquire);
        std::uint64_t done = written_.load(std::memory_order_relaxed);
        while (done < filled) {
            const std::size_t from = done % ring_.size();
            const std::size_t length = std::min<std::uint64_t>(filled - done, ring_.size() - from);
            const ssize_t n = isLost() ? -1 : write(fd_, ring_.data() + from, length);
            if (n > 0) {
                done += static_cast<std::uint64_t>(n);
            } else if (n < 0 && errno == EINTR && !isLost()) {
                continue;
            } else {
                if (n < 0 && !isLost()) markLostOnWriteError(path_, errno);
                done = filled;
            }
            written_.store(done, std::memory_order_release);
        }
    }

    int fd_;
    std::string path_;
    std::vector<char> ring_;
    std::atomic<std::uint64_t> filled_{0};   // bytes put, ever
    std::atomic<std::uint64_t> written_{0};  // bytes written (or given up), ever
    std::atomic<bool> stopping_{false};
    std::atomic<bool> parked_{false};  // the writer waits for a wake, not for its round
    int wakeFd_ = -1;
    std::thread writer_;
};
}  // namespace

Result<std::unique_ptr<MidiBackend>> openLogBackend(const std::string& path) {
    // Non-blocking, so a named pipe with no reader fails at once (ENXIO) instead of holding
    // start-up in the open for ever; writes then never wait for a slow reader either.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return Error{kBackendUnavailable, path + ": " + std::strerror(errno)};
    return std::unique_ptr<MidiBackend>(std::make_unique<LogBackend>(fd, path));
}

}  // namespace tram::platform
