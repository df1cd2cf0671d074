// Wires the interaction kit to the song, which the screens do not know: time
// fields read and write times in the song's time format and take Now, From and
// Thru; pitch fields use the key signature's pitch names; the screens take the
// settings file's colours. The status window's values come from the status
// source, which start-up installs beside these.
#pragma once

namespace tram::app {

// Start-up calls this once the settings file has been read.
void installInteractionHooks();

}  // namespace tram::app
