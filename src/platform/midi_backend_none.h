// The backend that discards output and receives nothing; the interface still works.
#pragma once
#include <memory>

#include "platform/midi_backend.h"

namespace tram::platform {
std::unique_ptr<MidiBackend> openNoneBackend();
}  // namespace tram::platform
