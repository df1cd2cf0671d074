// The ALSA sequencer backend: a client "Trambelo" with a readable port "MIDI Out" and a
// writable port "MIDI In". DEST (client:port or a client name) is connected automatically.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/midi_backend.h"

namespace tram::platform {
// The system client (0), Midi Through and our own client are no peers for the automatic choice.
bool isAlsaPeer(int client, std::string_view clientName, int ownClient);

// An empty destination connects each direction to its first peer.
Result<std::unique_ptr<MidiBackend>> openAlsaBackend(const std::string& destination,
                                                     MidiInputHandler input, bool forOutput);
}  // namespace tram::platform
