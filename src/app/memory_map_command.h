// Alt-D: the heap's consistency check, then, behind a question and the
// configured password (typed characters show as "*"), the memory map in a
// full-screen window, a page at a time. Without a configured password the map is not offered at
// all: a password built into the program would guard nothing.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tram::app {

inline constexpr int kPasswordWidth = 7;
inline constexpr const char* kMemoryMapPasswordVariable = "TRAM_MEMMAP_PASSWORD";

// The password set in the environment; nothing when unset or empty.
std::optional<std::string> configuredMemoryMapPassword();
// The map's lines as the window shows them (no scrolling blank lines).
std::vector<std::string> memoryMapLines();
void memoryMapCommand();

}  // namespace tram::app
