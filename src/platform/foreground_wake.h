// Wakes the foreground's input wait when the interrupt service has set something for it
// (All End, MIDI Start/Continue/Stop, a song position, a queued bank), so it is seen at once.
// The terminal layer's wait takes foregroundWakeFd() as one more descriptor to poll.
#pragma once

namespace tram::platform {

// An eventfd, readable while a wake is pending; -1 when none could be made.
int foregroundWakeFd();
// Safe from any thread and from the interrupt service: one write, no lock, no allocation.
void wakeForeground();
// Called by the wait once it has seen the descriptor readable.
void drainForegroundWake();

}  // namespace tram::platform
