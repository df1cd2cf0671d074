// The MIDI ports the user chose in Settings, MIDI Ports, kept for the next start in
// $XDG_CONFIG_HOME/trambelo/midi-ports (~/.config/trambelo/ without it). Plain text, one line
// per direction, "out=SPEC" and "in=SPEC", SPEC as TRAM_MIDI_OUT takes it (alsa:CLIENT:PORT,
// jack:PORT). Written only when the user chooses; a damaged line is skipped, never fatal.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/midi_backend.h"
#include "platform/result.h"

namespace tram::platform {

struct SavedMidiPorts {
    std::string out;  // a spec, or empty when nothing was chosen
    std::string in;
    bool operator==(const SavedMidiPorts&) const = default;
};

// A spec the file may keep: a port of a backend that lists ports.
bool isSavableMidiPort(const BackendSpec& spec);

SavedMidiPorts parseMidiPorts(std::string_view text);
std::string formatMidiPorts(const SavedMidiPorts& ports);

// Empty when neither XDG_CONFIG_HOME (absolute) nor HOME tells where.
std::filesystem::path midiPortsFilePath();
// Nothing chosen when the file is missing, unreadable or damaged throughout.
SavedMidiPorts readMidiPortsFile();
// Makes the directory when needed; the old file survives any failure.
Result<Done> writeMidiPortsFile(const SavedMidiPorts& ports);

}  // namespace tram::platform
