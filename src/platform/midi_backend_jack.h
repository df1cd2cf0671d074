// The JACK backend: a client "trambelo" with ports "midi_out" and "midi_in"; never starts a
// server. Output is placed at its exact frame, one period late; input frames become times.
#pragma once
#include <memory>
#include <string>

#include "platform/midi_backend.h"

namespace tram::platform {
Result<std::unique_ptr<MidiBackend>> openJackBackend(const std::string& port,
                                                     MidiInputHandler input, bool forOutput);
}  // namespace tram::platform
