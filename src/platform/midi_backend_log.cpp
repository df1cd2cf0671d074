/*
 * Writes outgoing MIDI as text into a stdio stream. openLogBackend creates or empties the file and
 * gives the stream a large buffer; send adds a line to it, and drain or the destructor pushes out
 * what is still held there.
 */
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

    // Formatted by hand into one buffer and written with one call: the clock thread calls
    // this, so no allocation and as little work as can be.
    void send(std::span<const std::uint8_t> message, std::int64_t, std::uint32_t tick) override {
        constexpr char kHex[] = "0123456789ABCDEF";
        char line[96];
        int length = std::snprintf(line, sizeof line, "%lld %u",
                                   static_cast<long long>(clockMicros()), tick);
        std::size_t at = static_cast<std::size_t>(length);
        for (std::size_t i = 0; i < message.size(); ++i) {
            // Three characters for the next byte and one kept for the newline. A long message is
            // written in parts but stays one line of text.
            if (at + 4 > sizeof line) {
                std::fwrite(line, 1, at, file_);
                at = 0;
            }
            line[at++] = ' ';
            line[at++] = kHex[message[i] >> 4];
            line[at++] = kHex[message[i] & 0x0F];
        }
        line[at++] = '\n';
        std::fwrite(line, 1, at, file_);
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
    // Has to come before the first write to the stream.
    std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
    return std::unique_ptr<MidiBackend>(std::make_unique<LogBackend>(file, path));
}

}  // namespace tram::platform
