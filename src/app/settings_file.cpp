/*
 * Loads the configuration record at start-up, writes it back on request and sends the MIDI switch
 * box its routing byte. Reading also fixes the path that later writes use, so it has to run before
 * them.
 */
#include "app/settings_file.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "app/key_notice.h"
#include "app/support_files.h"
#include "platform/error_report.h"
#include "platform/switch_box_port.h"

namespace tram::app {

namespace {

constexpr std::string_view kReadError = "Error reading TRAMBELO.INI.  Press a key...\a";
constexpr std::string_view kWriteError = "Error writing TRAMBELO.INI.  Press a key...";

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void readConfiguration() {
    config::SettingsFileState& file = config::settingsFile;
    file.config = {};
    std::optional<std::filesystem::path> found = findSupportFile(config::kSettingsFileName);
    // The search's cache remembers only the last name, and start-up changes
    // directory later: keep the absolute place to write back to.
    file.writePath = found ? *found : config::startDirectorySettingsFile();
    // A missing file is no error: the defaults set above stand, and the write path is already
    // filled in.
    if (!found) return;
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(found->c_str(), "rb"));
    if (!in) return;
    std::array<std::uint8_t, config::kSettingsFileSize> bytes{};
    // Only the bytes actually read are handed to the decoder, so a short file is not mistaken for
    // one padded with zeros.
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in.get());
    if (!config::decodeConfiguration(std::span(bytes.data(), got), file.config))
        showKeyNotice(kReadError);
}

bool writeConfiguration() {
    if (config::writeSettingsFile()) return true;
    showKeyNotice(kWriteError);
    return false;
}

std::uint8_t switchBoxByte(const std::array<std::uint8_t, config::kSwitchBoxPorts>& inputs) {
    unsigned byte = 0;
    // Inputs 1, 2, 0, 3 give 1 + 8 + 0 + 192 = 201. The mask keeps an oversized value out of its
    // neighbours' bits: 5 counts as 1.
    for (int port = 0; port < config::kSwitchBoxPorts; ++port)
        byte |= (inputs[static_cast<std::size_t>(port)] & 0x03u) << (2 * port);
    return static_cast<std::uint8_t>(byte);
}

void applySwitchBox(const std::array<std::uint8_t, config::kSwitchBoxPorts>& inputs) {
    auto written = platform::writeSwitchBoxByte(switchBoxByte(inputs));
    if (!written) reportError("Cannot set the switch box", written.error().detail);
}

}  // namespace tram::app
