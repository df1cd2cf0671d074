// Brings up and takes down everything behind the virtual interface: the backends chosen by
// TRAM_MIDI_OUT and TRAM_MIDI_IN (unset: the port saved by Settings, MIDI Ports, else auto),
// the real-time clock and the interrupt delivery thread. TRAM_MPU=none leaves the interface
// absent; TRAM_MPU=virtual is the default. Also what Settings, MIDI Ports lists and connects.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/midi_backend.h"
#include "platform/result.h"

namespace tram::platform {

bool virtualInterfaceWanted();

// Opens the backends and starts the threads; registers stopMidiSystem as an exit handler.
// Returns the one line that tells the user where MIDI goes (and how to choose, when nowhere).
std::string startMidiSystem();
// That line whole when it fits `width` columns, else shortened to fit (naming the README's
// MIDI section when MIDI goes nowhere).
std::string midiStartLine(std::size_t width);
// The whole line when MIDI went nowhere though nobody asked for none; else empty. For
// standard error once the terminal is back.
std::string midiNowhereNotice();
// "MIDI output stopped: <destination>: <system text>" once after the output's destination
// went away (MIDI then goes nowhere until a destination is chosen again); else empty.
std::string takeMidiOutputLoss();
// Stops the clock and the delivery thread, drains the backends and closes them. The driver's
// own exit handler, registered later, has silenced the interface by then.
void stopMidiSystem();

// One line of Settings, MIDI Ports: a port of the backend in use for that direction, or a
// destination of another kind that is always there.
struct MidiChoice {
    BackendSpec spec;  // what choosing it opens or connects, and what the ports file keeps
    std::string label;
    bool isConnected = false;
};
// Empty when the interface is absent or that direction goes nowhere with nothing to list.
std::vector<MidiChoice> midiChoices(PortDirection direction);
// What serves that direction now ("JACK", "the ALSA sequencer", "nowhere").
std::string midiBackendName(PortDirection direction);
// Connects it at once and keeps it in the ports file for the next start. The error's detail
// is the text for the user (the connection may stand while the file could not be written:
// code kChoiceNotKept).
inline constexpr int kChoiceNotKept = 100;
Result<Done> chooseMidiPort(PortDirection direction, const BackendSpec& spec);

}  // namespace tram::platform
