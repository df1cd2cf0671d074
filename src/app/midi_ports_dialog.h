// Settings, MIDI Ports: the live output destinations and input sources of the backend in use,
// the connected ones marked; choosing one connects it at once and keeps it for the next start.
#pragma once

namespace tram::app {

void midiPortsCommand();

}  // namespace tram::app
