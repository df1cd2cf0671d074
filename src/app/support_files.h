// Finds the program's own files (settings, help, dump macros, title page):
// current directory, the directories in TRAM, the PATH, then the program's
// own directory. Remembers the last hit, so looking up the same name again
// costs one existence test.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tram::app {

inline constexpr const char* kSupportPathVariable = "TRAM";

struct SupportFileState {
    std::string cachedName;            // the name last found; empty after any failure
    std::filesystem::path cachedPath;  // absolute path where it was found
};
extern SupportFileState supportFiles;
void resetSupportFiles();

// The absolute path of `name` (given in upper case, as the build installs it;
// the lower-case name is tried second in each place), or nothing.
std::optional<std::filesystem::path> findSupportFile(std::string_view name);

}  // namespace tram::app
