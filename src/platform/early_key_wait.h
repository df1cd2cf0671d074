// "Press a key" before the terminal layer exists (a short settings file is
// reported that early). Reads one byte with canonical input off, so the key
// needs no Enter, and puts the terminal modes back. Without a terminal on the
// descriptor there is nobody to press a key, so it does not wait.
#pragma once

namespace tram::platform {

// Returns true when a key was read.
bool waitForKeyBeforeTerminal(int fd = 0);

}  // namespace tram::platform
