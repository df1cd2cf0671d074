// Wires the interaction kit to the song, which the screens do not know: time
// fields read and write times in the song's time format and take Now, From and
// Thru; pitch fields use the key signature's pitch names; the screens take the
// settings file's colours; the status window reads the song's values.
#pragma once
#include "screen/status_window.h"

namespace tram::app {

// Start-up calls this once the settings file has been read.
void installInteractionHooks();
// What the status window shows of the song now. The file commands and the
// transport, once they exist, wrap this to add the file name, the changed mark
// and the transport state.
screen::StatusValues songStatusValues();

}  // namespace tram::app
