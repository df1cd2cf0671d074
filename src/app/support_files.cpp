#include "app/support_files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "app/options.h"
#include "platform/state_reset.h"

namespace tram::app {

SupportFileState supportFiles;

void resetSupportFiles() {
    supportFiles = {};
}
TRAM_REGISTER_RESET(100, resetSupportFiles);

namespace {

namespace fs = std::filesystem;

// Only a regular file counts: a directory or a FIFO of that name would only
// make the reader fail or hang.
bool isFileAt(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Appends the non-empty entries of a list of directories.
void appendDirectories(const char* list, std::string_view separators, std::vector<fs::path>& out) {
    if (list == nullptr) return;
    std::string_view rest(list);
    while (!rest.empty()) {
        std::size_t end = rest.find_first_of(separators);
        std::string_view entry = rest.substr(0, end);
        if (!entry.empty()) out.emplace_back(entry);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
}

// The places in the order they are searched. The current directory comes up
// twice: before TRAM and again before PATH, as users of the old program expect.
std::vector<fs::path> searchDirectories() {
    std::vector<fs::path> dirs{fs::path(".")};
    appendDirectories(std::getenv(kSupportPathVariable), ":;", dirs);
    dirs.emplace_back(".");
    appendDirectories(std::getenv("PATH"), ":", dirs);
    if (!startup.programDirectory.empty()) dirs.push_back(startup.programDirectory);
    return dirs;
}

std::string lowerCase(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::optional<fs::path> searchFor(std::string_view name) {
    const std::string lower = lowerCase(name);
    for (const fs::path& dir : searchDirectories()) {
        for (const fs::path& candidate : {dir / name, dir / lower}) {
            if (!isFileAt(candidate)) continue;
            std::error_code ec;
            fs::path absolute = fs::absolute(candidate, ec);
            if (ec) continue;
            return absolute.lexically_normal();
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> findSupportFile(std::string_view name) {
    if (!supportFiles.cachedName.empty() && supportFiles.cachedName == name &&
        isFileAt(supportFiles.cachedPath))
        return supportFiles.cachedPath;
    std::optional<fs::path> found = name.empty() ? std::nullopt : searchFor(name);
    if (!found) {
        supportFiles = {};
        return std::nullopt;
    }
    supportFiles = {std::string(name), *found};
    return found;
}

}  // namespace tram::app
