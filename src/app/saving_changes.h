// The "SAVING CHANGES" guard that New and Quit (and later Load, Merge and the
// shell) share, and the two commands themselves.
#pragma once

namespace tram::app {

// True to go on: nothing changed, the user said No, or Yes and the save
// worked. False when the user cancelled or the save failed.
bool confirmDiscardingChanges();
// Save under the current name, asking for one when there is none; an existing
// file is replaced only when the user agrees. True when the song was saved.
bool saveCurrentSong();

void newCommand();
void quitCommand();

}  // namespace tram::app
