// The machine settings in "TRAMBELO.INI": MPU-401 port and IRQ, the default
// work-file directory, eight colour roles and the MIDI switch box. A 97-byte
// record without signature, read once at start-up before the options and
// written only when the user asks (setup program, switch-box dialog). This is
// the record and its bytes; finding the file and telling the user belong to
// the program that uses it. Values are stored as read; the masks are applied
// where they are used.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "platform/result.h"
#include "screen/colour_roles.h"

namespace tram::config {

inline constexpr std::string_view kSettingsFileName = "TRAMBELO.INI";
inline constexpr std::size_t kSettingsFileSize = 97;
inline constexpr std::size_t kDirectoryFieldSize = 66;  // zero-terminated, so 65 usable bytes
inline constexpr int kColourRoleCount = screen::kColourUseCount;  // in screen::ColourUse order
inline constexpr int kSwitchBoxPorts = 4;

// PC text colours: foregrounds 0-15, backgrounds 0-7.
struct ColourEntry {
    std::uint8_t highlighted;
    std::uint8_t normal;
    std::uint8_t background;
};

// The screens' start-up colours are the file's defaults, so one table serves both.
constexpr std::array<ColourEntry, kColourRoleCount> defaultColourEntries() {
    std::array<ColourEntry, kColourRoleCount> entries{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const screen::RoleColours& d = screen::kDefaultRoleColours[i];
        entries[i] = {d.highlighted, d.normal, d.background};
    }
    return entries;
}

struct Configuration {
    std::uint16_t mpuPort = 0x0330;  // data port; status and command at +1
    std::uint8_t mpuIrq = 2;         // 0-7
    std::array<char, kDirectoryFieldSize> defaultDirectory{};  // empty: stay where we are
    std::array<ColourEntry, kColourRoleCount> colours = defaultColourEntries();
    std::array<std::uint8_t, kSwitchBoxPorts> switchBox{0, 1, 2, 3};  // input 0-3 per port
};

struct SettingsFileState {
    Configuration config;
    // Absolute path that writing goes to: where the file was read from, or the
    // start-up directory when none was found. Empty before reading.
    std::filesystem::path writePath;
};
extern SettingsFileState settingsFile;
void resetSettingsFile();

// Fills `config` field by field from `bytes`, in file order; a field that is
// not wholly there keeps its value, and so do all later ones. Returns true when
// every field was there. Extra bytes are ignored.
bool decodeConfiguration(std::span<const std::uint8_t> bytes, Configuration& config);
std::array<std::uint8_t, kSettingsFileSize> encodeConfiguration(const Configuration& config);

// The file's name in the current directory, absolute when that can be had.
std::filesystem::path startDirectorySettingsFile();

// Writes settingsFile.config to its write path (the current directory's file
// when none was set) without ever losing the old file. A failure carries errno
// and the system's text.
Result<Done> writeSettingsFile();

// The masked colours of one role.
std::uint8_t highlightedColour(const Configuration& config, screen::ColourUse role);
std::uint8_t normalColour(const Configuration& config, screen::ColourUse role);
std::uint8_t backgroundColour(const Configuration& config, screen::ColourUse role);

// The directory text up to its zero byte.
std::string_view defaultDirectory(const Configuration& config);

}  // namespace tram::config
