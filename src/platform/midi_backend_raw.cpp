#include "platform/midi_backend_raw.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/mpu_clock.h"
#include "platform/thread_name.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tram::platform {

namespace {
class RawBackend final : public MidiBackend {
  public:
    RawBackend(int fd, std::string path, MidiInputHandler input)
        : fd_(fd), path_(std::move(path)), input_(input) {
        if (input_) {
            keepWriter_ = holdPipeOpen(fd_);
            stopFd_ = eventfd(0, EFD_CLOEXEC);
            reader_ = std::thread([this] {
                nameThisThread("tram-raw-in");
                readLoop();
            });
        }
    }
    ~RawBackend() override {
        if (reader_.joinable()) {
            std::uint64_t one = 1;
            [[maybe_unused]] auto w = write(stopFd_, &one, sizeof one);
            reader_.join();
        }
        if (stopFd_ >= 0) close(stopFd_);
        if (keepWriter_ >= 0) close(keepWriter_);
        close(fd_);
    }
    RawBackend(const RawBackend&) = delete;
    RawBackend& operator=(const RawBackend&) = delete;

    // A tick's messages leave in one write.
    void sendBatch(std::span<const MidiMessage> messages, std::int64_t dueMicros) override {
        joined_.clear();
        for (const MidiMessage& m : messages)
            joined_.insert(joined_.end(), m.bytes.begin(), m.bytes.end());
        send(joined_, dueMicros, 0);
    }

    // A full pipe loses the message rather than stalling the clock; a reader that left
    // (EPIPE) or a device that went away stops the output for good.
    void send(std::span<const std::uint8_t> message, std::int64_t, std::uint32_t) override {
        if (isLost()) return;
        std::size_t done = 0;
        while (done < message.size()) {
            ssize_t n = write(fd_, message.data() + done, message.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                if (n < 0) markLostOnWriteError(path_, errno);
                return;
            }
        }
    }
    void drain() override {
        if (isatty(fd_) == 0) fsync(fd_);
    }
    BackendKind kind() const override { return BackendKind::Raw; }
    std::string describe() const override { return "the raw MIDI device " + path_; }

  private:
    // A pipe read without writers reports a hang-up on every poll until one comes. A write
    // end of our own (never written) keeps it open, so the reader sleeps until bytes come.
    static int holdPipeOpen(int fd) {
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return -1;
        if ((fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY) return -1;  // already its own writer
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        return open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }

    void readLoop() {
        std::array<pollfd, 2> fds{{{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}}};
        std::array<std::uint8_t, 512> buffer{};
        for (;;) {
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
            // Checked before input, so bytes still waiting at shutdown are not delivered.
            if (fds[1].revents != 0) return;
            if (fds[0].revents & POLLIN) {
                // At most 512 bytes at a time, so a long message may reach the handler in several
                // parts.
                ssize_t n = read(fd_, buffer.data(), buffer.size());
                if (n > 0) input_({buffer.data(), static_cast<std::size_t>(n)}, clockMicros());
            } else if (fds[0].revents & (POLLHUP | POLLERR)) {
                // A device that went away (or a pipe we could not hold open): look again
                // now and then without spinning.
                fds[0].events = 0;
                // poll reports a hang-up whatever events holds, so only stopFd_ is watched here;
                // the destructor's signal cuts the 100 ms short.
                poll(&fds[1], 1, 100);
                fds[0].events = POLLIN;
            }
        }
    }

    int fd_;
    std::string path_;
    std::vector<std::uint8_t> joined_;  // keeps its capacity from batch to batch
    MidiInputHandler input_;
    int stopFd_ = -1;
    int keepWriter_ = -1;  // our own write end of an input pipe, or -1
    std::thread reader_;
};
}  // namespace

Result<std::unique_ptr<MidiBackend>> openRawBackend(const std::string& path, MidiInputHandler input,
                                                    bool forOutput) {
    int mode = forOutput && input ? O_RDWR : forOutput ? O_WRONLY : O_RDONLY;
    // No O_CREAT and no O_TRUNC: the path must already be a device or a pipe.
    int fd = open(path.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // O_NONBLOCK makes a write-only open of a pipe without a reader fail at once, with ENXIO.
    if (fd < 0) return Error{kBackendUnavailable, path + ": " + std::strerror(errno)};
    return std::unique_ptr<MidiBackend>(std::make_unique<RawBackend>(fd, path, input));
}

}  // namespace tram::platform
