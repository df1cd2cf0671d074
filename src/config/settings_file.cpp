/*
 * Converts the settings record to and from its 97 file bytes and writes it to disk. One table of
 * fields drives both decodeConfiguration and encodeConfiguration, so the two directions share the
 * same order and sizes. Colours are kept as read and masked only by the accessors, which lets
 * unused bits survive a read and a write.
 */
#include "config/settings_file.h"

#include <cstring>
#include <system_error>

#include "platform/safe_write.h"
#include "platform/state_reset.h"

namespace tram::config {

SettingsFileState settingsFile;

void resetSettingsFile() {
    settingsFile = {};
}
TRAM_REGISTER_RESET(100, resetSettingsFile);

namespace {

// A stored foreground byte of 0x1E yields 14, and a background byte of 0x0F yields 7.
constexpr std::uint8_t kForegroundMask = 0x0F;
constexpr std::uint8_t kBackgroundMask = 0x07;

// The record's fields in file order (offset 0, 2, 3, 69, 93). Each copies
// between the record and the little-endian bytes of the file.
struct Field {
    // Bytes the field takes in the file. Both loops advance by it, so load and store must stay
    // within it.
    std::size_t size;
    void (*load)(const std::uint8_t* from, Configuration& to);
    void (*store)(const Configuration& from, std::uint8_t* to);
};
// The sizes 2, 1, 66, 24 and 4 add up to kSettingsFileSize. encodeConfiguration does not check
// this, so a field added or resized here must change that constant too.
constexpr Field kFields[] = {
    {2,
     [](const std::uint8_t* b, Configuration& c) {
         // Low byte first: port 0x0330 is stored as 0x30, 0x03.
         c.mpuPort = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
     },
     [](const Configuration& c, std::uint8_t* b) {
         b[0] = static_cast<std::uint8_t>(c.mpuPort & 0xFF);
         b[1] = static_cast<std::uint8_t>(c.mpuPort >> 8);
     }},
    {1, [](const std::uint8_t* b, Configuration& c) { c.mpuIrq = b[0]; },
     [](const Configuration& c, std::uint8_t* b) { b[0] = c.mpuIrq; }},
    {kDirectoryFieldSize,
     [](const std::uint8_t* b, Configuration& c) {
         std::memcpy(c.defaultDirectory.data(), b, kDirectoryFieldSize);
         // A file without the zero byte must not run the text into the colours.
         c.defaultDirectory.back() = '\0';
     },
     [](const Configuration& c, std::uint8_t* b) {
         std::memcpy(b, c.defaultDirectory.data(), kDirectoryFieldSize);
     }},
    {3 * kColourRoleCount,
     [](const std::uint8_t* b, Configuration& c) {
         for (auto& e : c.colours) {
             e = {b[0], b[1], b[2]};
             b += 3;
         }
     },
     [](const Configuration& c, std::uint8_t* b) {
         for (const auto& e : c.colours) {
             b[0] = e.highlighted;
             b[1] = e.normal;
             b[2] = e.background;
             b += 3;
         }
     }},
    {kSwitchBoxPorts,
     [](const std::uint8_t* b, Configuration& c) {
         std::memcpy(c.switchBox.data(), b, kSwitchBoxPorts);
     },
     [](const Configuration& c, std::uint8_t* b) {
         std::memcpy(b, c.switchBox.data(), kSwitchBoxPorts);
     }},
};

// The role's enum value is the index, so reordering the enum would change the meaning of existing
// files.
const ColourEntry& entryOf(const Configuration& config, screen::ColourUse role) {
    return config.colours[static_cast<std::size_t>(role)];
}

}  // namespace

bool decodeConfiguration(std::span<const std::uint8_t> bytes, Configuration& config) {
    std::size_t at = 0;
    for (const Field& f : kFields) {
        // The offset grows only after this check, so it never passes the end and the subtraction
        // cannot wrap. With 80 bytes, port, IRQ and directory load; the 11 bytes left are too few
        // for the 24 of the colours, which keep their values.
        if (bytes.size() - at < f.size) return false;
        f.load(bytes.data() + at, config);
        at += f.size;
    }
    return true;
}

std::array<std::uint8_t, kSettingsFileSize> encodeConfiguration(const Configuration& config) {
    std::array<std::uint8_t, kSettingsFileSize> bytes{};
    std::size_t at = 0;
    for (const Field& f : kFields) {
        f.store(config, bytes.data() + at);
        at += f.size;
    }
    return bytes;
}

std::filesystem::path startDirectorySettingsFile() {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(kSettingsFileName) : cwd / kSettingsFileName;
}

Result<Done> writeSettingsFile() {
    // The path is fixed at the first write, so later writes go to the same place even if the
    // current directory changes meanwhile.
    if (settingsFile.writePath.empty()) settingsFile.writePath = startDirectorySettingsFile();
    return platform::writeFileSafely(settingsFile.writePath,
                                     encodeConfiguration(settingsFile.config));
}

std::uint8_t highlightedColour(const Configuration& config, screen::ColourUse role) {
    return entryOf(config, role).highlighted & kForegroundMask;
}
std::uint8_t normalColour(const Configuration& config, screen::ColourUse role) {
    return entryOf(config, role).normal & kForegroundMask;
}
std::uint8_t backgroundColour(const Configuration& config, screen::ColourUse role) {
    return entryOf(config, role).background & kBackgroundMask;
}

// The view points into the configuration, which must outlive it.
std::string_view defaultDirectory(const Configuration& config) {
    // strnlen: a record filled in memory may lack the zero byte.
    return std::string_view(config.defaultDirectory.data(),
                            strnlen(config.defaultDirectory.data(), kDirectoryFieldSize));
}

}  // namespace tram::config
