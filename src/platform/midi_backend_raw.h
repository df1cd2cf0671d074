// Raw MIDI bytes to and from a character device (a USB interface's /dev/snd/midiC1D0) or a
// named pipe. Opened non-blocking and never created or truncated, so a pipe without a reader
// cannot hang start-up; input is read by a thread of its own.
#pragma once
#include <memory>
#include <string>

#include "platform/midi_backend.h"

namespace tram::platform {
Result<std::unique_ptr<MidiBackend>> openRawBackend(const std::string& path, MidiInputHandler input,
                                                    bool forOutput);
}  // namespace tram::platform
