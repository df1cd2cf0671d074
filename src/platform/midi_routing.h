// Where MIDI goes, decided once at start-up by one rule, in this order: a destination named in
// TRAM_MIDI_OUT / TRAM_MIDI_IN (any value but auto) wins; else the port saved by Settings,
// MIDI Ports, when it exists now; else auto (the backends' own order and peer rule). Also the
// one line that tells the user the result, fitted to the message line.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/midi_backend.h"
#include "platform/midi_ports_file.h"

namespace tram::platform {

struct RoutePlan {
    std::optional<BackendSpec> spec;  // none: the variable's value is not understood
    bool isSaved = false;             // the choice came from the ports file
};

struct MidiRoutes {
    RoutePlan out;
    RoutePlan in;
    // One backend serves both directions: the same spec, or a saved port and a direction of
    // the same backend (or on auto), so the choice of one never opens a second client.
    bool isShared = false;
};

MidiRoutes planMidiRoutes(std::string_view outVariable, std::string_view inVariable,
                          const SavedMidiPorts& saved);
// The same plan with a saved port that does not exist now put back to auto.
RoutePlan withoutSaved(const RoutePlan& plan);

// head + detail + tail, the detail cut in the middle with "..." so the whole fits `width`
// columns (a quarter of the room for its start, the rest for its end).
std::string fitLine(std::string_view head, std::string_view detail, std::string_view tail,
                    std::size_t width);

}  // namespace tram::platform
