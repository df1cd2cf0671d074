// View > Comments: the song's comments in the notepad, below the menu bar's screen rows.
#pragma once

namespace tram::views {

void commentsNotepad();

}  // namespace tram::views
