#include "platform/midi_backend_log.h"

#include <cstdio>

#include "platform/mpu_clock.h"

namespace tram::platform {

namespace {
class LogBackend final : public MidiBackend {
  public:
    LogBackend(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
    ~LogBackend() override { std::fclose(file_); }
    LogBackend(const LogBackend&) = delete;
    LogBackend& operator=(const LogBackend&) = delete;

    // Formatted by hand into one buffer: the clock thread calls this, so no allocation.
    void send(std::span<const std::uint8_t> message, std::int64_t, std::uint32_t tick) override {
        std::int64_t now = clockMicros();
        char line[64];
        int length = std::snprintf(line, sizeof line, "%lld %u", static_cast<long long>(now), tick);
        std::fwrite(line, 1, static_cast<std::size_t>(length), file_);
        for (std::uint8_t b : message) std::fprintf(file_, " %02X", b);
        std::fputc('\n', file_);
    }
    void drain() override { std::fflush(file_); }
    std::string describe() const override { return "the log file " + path_; }

  private:
    std::FILE* file_;
    std::string path_;
};
}  // namespace

Result<std::unique_ptr<MidiBackend>> openLogBackend(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return Error{kBackendUnavailable, "cannot write " + path};
    std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
    return std::unique_ptr<MidiBackend>(std::make_unique<LogBackend>(file, path));
}

}  // namespace tram::platform
