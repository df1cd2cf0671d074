#include "platform/midi_backend_log.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/mpu_clock.h"

namespace tram::platform {

namespace {
class LogBackend final : public MidiBackend {
  public:
    LogBackend(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
    ~LogBackend() override { std::fclose(file_); }
    LogBackend(const LogBackend&) = delete;
    LogBackend& operator=(const LogBackend&) = delete;

    void send(std::span<const std::uint8_t> message, std::int64_t dueMicros,
              std::uint32_t tick) override {
        const MidiMessage one[] = {{message, tick}};
        sendBatch(one, dueMicros);
    }

    // Formatted by hand into one buffer and written with one call: the clock thread calls
    // this, so no allocation and as little work as can be. Every line of a batch carries the
    // one moment the batch was handed over.
    void sendBatch(std::span<const MidiMessage> messages, std::int64_t) override {
        constexpr char kHex[] = "0123456789ABCDEF";
        char stamp[24];
        const auto stampEnd = std::to_chars(stamp, stamp + sizeof stamp, clockMicros()).ptr;
        const auto stampLength = static_cast<std::size_t>(stampEnd - stamp);
        std::size_t at = 0;
        auto room = [&](std::size_t bytes) {
            if (at + bytes <= line_.size()) return;
            std::fwrite(line_.data(), 1, at, file_);
            at = 0;
        };
        for (const MidiMessage& m : messages) {
            room(stampLength + 16);
            std::memcpy(line_.data() + at, stamp, stampLength);
            at += stampLength;
            line_[at++] = ' ';
            at = static_cast<std::size_t>(
                std::to_chars(line_.data() + at, line_.data() + line_.size(), m.tick).ptr -
                line_.data());
            for (std::uint8_t b : m.bytes) {
                room(4);
                line_[at++] = ' ';
                line_[at++] = kHex[b >> 4];
                line_[at++] = kHex[b & 0x0F];
            }
            room(1);
            line_[at++] = '\n';
        }
        std::fwrite(line_.data(), 1, at, file_);
    }
    void drain() override { std::fflush(file_); }
    std::string describe() const override { return "the log file " + path_; }

  private:
    std::FILE* file_;
    std::string path_;
    std::array<char, 4096> line_{};
};
}  // namespace

Result<std::unique_ptr<MidiBackend>> openLogBackend(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return Error{kBackendUnavailable, "cannot write " + path};
    std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
    return std::unique_ptr<MidiBackend>(std::make_unique<LogBackend>(file, path));
}

}  // namespace tram::platform
