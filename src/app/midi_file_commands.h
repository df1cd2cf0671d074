// The File menu's Standard MIDI File commands. Import MIDI asks "SAVING CHANGES" first,
// then reads a chosen file into a song that has no name yet, so Save asks for one. Export
// MIDI asks for a name (".MID"), asks before replacing a file and writes through the safe
// writer. What the reader or writer could not take as it was is reported line by line.
#pragma once
#include <string>

namespace tram::app {

// Imports the file; true when a song was made. Reports every refusal and notice.
bool importMidiFile(const std::string& name);
// Writes the song to the file; true when written. Reports failures and notices.
bool exportMidiFile(const std::string& name);

void importMidiCommand();
void exportMidiCommand();

}  // namespace tram::app
