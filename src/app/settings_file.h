// The program's side of the settings file: finding it at start-up, the notices
// that say it could not be read or written, and the MIDI switch box it sets.
// The record and its bytes are config/settings_file's.
#pragma once
#include <array>
#include <cstdint>

#include "config/settings_file.h"

namespace tram::app {

// Start-up: finds and reads the file; a short file is reported and waits for a key.
void readConfiguration();
// Writes the file without ever losing the old one; a failure is shown and
// waits for a key. Returns true when the file was written.
bool writeConfiguration();

// Port 0 in bits 0-1 up to port 3 in bits 6-7, each value masked to 2 bits.
std::uint8_t switchBoxByte(const std::array<std::uint8_t, config::kSwitchBoxPorts>& inputs);
// Sends the byte to the switch box; a failure is reported.
void applySwitchBox(const std::array<std::uint8_t, config::kSwitchBoxPorts>& inputs);

}  // namespace tram::app
