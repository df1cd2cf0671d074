// The dump-request macro file at start-up: found by the support-file search and read into
// the macro table before the heap exists. A missing or unreadable file leaves the panel
// entry alone, as option X does.
#pragma once
#include <filesystem>
#include <optional>

namespace tram::app {

// False when the file breaks a rule (the table then holds the panel entry alone).
bool loadDumpMacroFile(const std::optional<std::filesystem::path>& path);

}  // namespace tram::app
