// The Settings menu's Clock, Metronome and MIDI Out dialogs and Realtime > Auto-shuttle:
// each edits copies of the song's settings and stores them, marking the song changed, only
// when accepted.
#pragma once

namespace tram::app {

void clockCommand();
void metronomeCommand();
void midiOutCommand();
void autoShuttleCommand();

}  // namespace tram::app
