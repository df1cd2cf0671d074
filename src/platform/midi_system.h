// Brings up and takes down everything behind the virtual interface: the backends chosen by
// TRAM_MIDI_OUT and TRAM_MIDI_IN (unset: auto), the real-time clock and the interrupt
// delivery thread. TRAM_MPU=none leaves the interface absent; TRAM_MPU=virtual is the default.
#pragma once
#include <string>

namespace tram::platform {

bool virtualInterfaceWanted();

// Opens the backends and starts the threads; registers stopMidiSystem as an exit handler.
// Returns the one line that tells the user where MIDI goes (and how to choose, when nowhere).
std::string startMidiSystem();
// "MIDI output stopped: <destination>: <system text>" once after the output's destination
// went away (MIDI then goes nowhere until a destination is chosen again); else empty.
std::string takeMidiOutputLoss();
// Stops the clock and the delivery thread, drains the backends and closes them. The driver's
// own exit handler, registered later, has silenced the interface by then.
void stopMidiSystem();

}  // namespace tram::platform
