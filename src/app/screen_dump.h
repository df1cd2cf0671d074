// The screen dump: the screen's cells (character, then attribute, row after
// row: rows x columns x 2 bytes) written to a file the user names. The picture
// is taken before the name is asked for, so the dump shows the screen as it
// was when the keys were pressed, not the question.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace tram::app {

inline constexpr int kDumpNameWidth = 32;

// The cells of the screen now, character then attribute, row after row.
std::vector<std::uint8_t> screenDumpBytes();
// Asks "Dump filename?", and before replacing a file whether to; writes the
// picture taken at the start. A file that cannot be written is reported.
void screenDumpCommand();

}  // namespace tram::app
