// Alt-D: the heap's consistency check, then, behind a question and the
// password (typed characters show as "*"), the memory map in a full-screen
// window, a page at a time. The password is the setting TRAM_MEMMAP_PASSWORD,
// whose default is the program's traditional one.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tram::app {

inline constexpr int kPasswordWidth = 7;
inline constexpr const char* kMemoryMapPasswordVariable = "TRAM_MEMMAP_PASSWORD";

// The password in force: the setting, or its default when unset or empty.
std::string configuredMemoryMapPassword();
// The map's lines as the window shows them (no scrolling blank lines).
std::vector<std::string> memoryMapLines();
void memoryMapCommand();

}  // namespace tram::app
