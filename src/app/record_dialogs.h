// The recording settings: Realtime > Punch-in values and the Settings menu's MIDI In, Record
// filter and Channel table. Each edits copies and, only when accepted, stores them into the
// song's settings (and the driver where it uses them) and marks the song changed.
#pragma once

namespace tram::app {

void punchInCommand();
void midiInCommand();
void recordFilterCommand();
void channelTableCommand();

}  // namespace tram::app
