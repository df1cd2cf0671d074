// The log backend: one text line per outgoing message, "<microseconds since the clock
// started, when handed over> <tick it was due> <hex bytes>". Tests and benchmarks read it.
#pragma once
#include <memory>
#include <string>

#include "platform/midi_backend.h"

namespace tram::platform {
Result<std::unique_ptr<MidiBackend>> openLogBackend(const std::string& path);
}  // namespace tram::platform
