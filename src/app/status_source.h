// What the status window shows, read from the song and the program, and the
// actions its P, R and W buttons run. Installed at start-up; the status window
// itself knows no songs.
#pragma once
#include "screen/status_window.h"

namespace tram::app {

screen::StatusValues currentStatusValues();
// The values, the interface question and the transport actions. Play and
// Record run through their menu rows, so they obey the same enabling rules.
void installStatusHooks();

}  // namespace tram::app
