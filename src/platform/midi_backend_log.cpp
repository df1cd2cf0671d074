#include "platform/midi_backend_log.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/mpu_clock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tram::platform {

namespace {
constexpr std::size_t kBufferBytes = 1 << 16;

class LogBackend final : public MidiBackend {
  public:
    LogBackend(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
        struct stat st {};
        isStream_ = fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode);
    }
    ~LogBackend() override {
        flush();
        close(fd_);
    }
    LogBackend(const LogBackend&) = delete;
    LogBackend& operator=(const LogBackend&) = delete;

    void send(std::span<const std::uint8_t> message, std::int64_t dueMicros,
              std::uint32_t tick) override {
        const MidiMessage one[] = {{message, tick}};
        sendBatch(one, dueMicros);
    }

    // Formatted by hand into one buffer: the clock thread calls this, so no allocation and as
    // little work as can be. Every line of a batch carries the one moment the batch was
    // handed over.
    void sendBatch(std::span<const MidiMessage> messages, std::int64_t) override {
        if (isLost()) return;
        constexpr char kHex[] = "0123456789ABCDEF";
        char stamp[24];
        const auto stampEnd = std::to_chars(stamp, stamp + sizeof stamp, clockMicros()).ptr;
        const auto stampLength = static_cast<std::size_t>(stampEnd - stamp);
        auto room = [&](std::size_t bytes) {
            if (used_ + bytes > buffer_.size()) flush();
        };
        for (const MidiMessage& m : messages) {
            room(stampLength + 16);
            std::memcpy(buffer_.data() + used_, stamp, stampLength);
            used_ += stampLength;
            buffer_[used_++] = ' ';
            used_ = static_cast<std::size_t>(
                std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), m.tick).ptr -
                buffer_.data());
            for (std::uint8_t b : m.bytes) {
                room(4);
                buffer_[used_++] = ' ';
                buffer_[used_++] = kHex[b >> 4];
                buffer_[used_++] = kHex[b & 0x0F];
            }
            room(1);
            buffer_[used_++] = '\n';
        }
        // A pipe's reader follows the music: it gets each batch as it goes.
        if (isStream_) flush();
    }
    void drain() override { flush(); }
    BackendKind kind() const override { return BackendKind::Log; }
    std::string describe() const override { return "the log file " + path_; }

  private:
    // A full pipe loses what was gathered rather than stalling the clock; any other failed
    // write (a reader that left, a full disk) stops the log, and the foreground is told once.
    void flush() {
        std::size_t done = 0;
        while (done < used_ && !isLost()) {
            const ssize_t n = write(fd_, buffer_.data() + done, used_ - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || !markLostOnWriteError(path_, errno)) break;
        }
        used_ = 0;
    }

    int fd_;
    std::string path_;
    std::array<char, kBufferBytes> buffer_{};
    std::size_t used_ = 0;
    bool isStream_ = false;  // a pipe or a device rather than a file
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
