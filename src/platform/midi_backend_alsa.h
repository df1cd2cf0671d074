// The ALSA sequencer backend: a client "Trambelo" with a readable port "MIDI Out" and a
// writable port "MIDI In". DEST (client:port or a client name) is connected automatically.
#pragma once
#include <memory>
#include <string>

#include "platform/midi_backend.h"

namespace tram::platform {
Result<std::unique_ptr<MidiBackend>> openAlsaBackend(const std::string& destination,
                                                     MidiInputHandler input, bool forOutput);
}  // namespace tram::platform
