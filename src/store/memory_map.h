// The debug memory map: the arena's blocks as text, and the password that
// guards it. The command that shows it asks the questions, prints the text and
// waits for a key; this module only builds the text and checks the answer.
#pragma once
#include <string>
#include <string_view>

namespace tram::store {

// Used when the setting TRAM_MEMMAP_PASSWORD is unset or empty.
inline constexpr std::string_view kDefaultMemoryMapPassword = "vuxtap";

std::string memoryMapPassword();
// Exact and case-sensitive.
bool isMemoryMapPassword(std::string_view answer);
// 50 line ends that scroll the screen clear, the title, one line per block in
// address order, and the closing line that asks for a key.
std::string memoryMapText();

}  // namespace tram::store
