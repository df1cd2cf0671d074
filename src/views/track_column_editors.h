// The Track view's in-place editors: one per setting column, each taking Enter
// (a typed value), "+" and "-" (one step) and "[" and "]" (a larger step). A
// typed value is stored only when its editor ends with Enter; settings the
// interrupt service reads while playing are written under its mask.
#pragma once

namespace tram::views {

// Edits the current track's column 0-9 with the key. The caller marks the
// editor busy and draws the row afterwards.
void runColumnEditor(int column, int key);

}  // namespace tram::views
