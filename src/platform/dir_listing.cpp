/*
 * Lists one directory by opening it, filtering each entry by kind and name, and sorting what
 * remains. System failures and the faults planted in dirListingState both go through systemError,
 * which also offers the errno to the disk-error flag. A planted fault is looked up before the
 * directory is opened, and both paths in that comparison pass through normalised, so different
 * spellings of one path meet. Changing the current directory affects the whole process, and with
 * it what later relative paths mean.
 */
#include "platform/dir_listing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/disk_errors.h"
#include "platform/state_reset.h"

namespace tram::platform {

DirListingState dirListingState;

void resetDirListing() {
    dirListingState = {};
}
TRAM_REGISTER_RESET(1000, resetDirListing);

namespace {

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Classic wildcard match with one backtracking point for the last "*".
bool globMatches(std::string_view text, std::string_view pattern) {
    // On a mismatch the last "*" takes one more character and matching resumes just after it. For
    // "aab" against "*ab" the star first takes nothing, "b" then fails against the second "a", so
    // the star takes one "a" and the rest matches.
    std::size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || upper(pattern[p]) == upper(text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// The returned views point into the text behind name, which must outlive them. ".profile" gives an
// empty base and the extension "profile".
std::pair<std::string_view, std::string_view> splitExtension(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// Links are not resolved, and a path that cannot be made absolute comes back as given. "/songs/"
// becomes "/songs", while "/" keeps its slash.
std::string normalised(const std::string& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    if (ec) return path;
    auto text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

int injectedFault(const std::string& directory) {
    if (dirListingState.faults.empty()) return 0;
    auto key = normalised(directory);
    for (const auto& [path, err] : dirListingState.faults)
        if (path == key) return err;
    return 0;
}

Error systemError(int err, const std::string& what) {
    noteDiskErrno(err, DiskAccess::Read);
    std::string detail = std::strerror(err);
    if (!what.empty()) detail += ": " + what;
    return Error{err, detail};
}

FileStamp stampOf(const struct stat& info) {
    std::tm local{};
    time_t seconds = info.st_mtime;
    if (localtime_r(&seconds, &local) == nullptr) return {};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 1. A failed
    // conversion above gives the default stamp, 1 January 1980.
    return FileStamp{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min};
}

bool isListedDirectoryName(std::string_view name) {
    return name == "." || name == ".." || name.empty() || name[0] != '.';
}

struct DirCloser {
    DIR* dir;
    ~DirCloser() { closedir(dir); }
};

}  // namespace

bool matchesPattern(std::string_view name, std::string_view pattern) {
    if (pattern.find('.') == std::string_view::npos) return globMatches(name, pattern);
    auto [patternBase, patternExt] = splitExtension(pattern);
    auto [nameBase, nameExt] = splitExtension(name);
    return globMatches(nameBase, patternBase) && globMatches(nameExt, patternExt);
}

bool listsBefore(const DirEntry& a, const DirEntry& b) {
    if (a.kind != b.kind) return a.kind == EntryKind::Directory;
    // std::string compares chars through char_traits, which is unsigned byte order.
    return a.name < b.name;
}

Result<std::vector<DirEntry>> listDirectory(const std::string& directory,
                                            std::string_view pattern) {
    if (int err = injectedFault(directory)) return systemError(err, directory);
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return systemError(errno, directory);
    // Created only once dir is known not to be null. It closes the stream on every return below,
    // and dirFd with it, so dirFd must not be closed separately.
    DirCloser closer{dir};
    int dirFd = dirfd(dir);
    std::vector<DirEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared on each round because a failed fstatat may have left it set.
        errno = 0;
        dirent* item = readdir(dir);
        if (item == nullptr) {
            if (errno != 0) return systemError(errno, directory);
            break;
        }
        std::string_view name = item->d_name;
        struct stat info {};
        // Follow links: a link to a directory is walked into, a link to a file is loaded.
        if (fstatat(dirFd, item->d_name, &info, 0) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            // The pattern is not applied to directories, so they stay reachable whatever wildcard
            // is in use.
            if (!isListedDirectoryName(name)) continue;
            entries.push_back({EntryKind::Directory, std::string(name), 0, stampOf(info)});
        } else if (S_ISREG(info.st_mode) && matchesPattern(name, pattern)) {
            entries.push_back({EntryKind::File, std::string(name),
                               static_cast<std::uint64_t>(info.st_size), stampOf(info)});
        }
    }
    std::sort(entries.begin(), entries.end(), listsBefore);
    return entries;
}

Result<std::string> currentDirectory() {
    std::error_code ec;
    auto path = std::filesystem::current_path(ec);
    if (ec) return systemError(ec.value(), {});
    return path.string();
}

Result<Done> changeDirectory(const std::string& directory) {
    if (chdir(directory.c_str()) != 0) return systemError(errno, directory);
    return Done{};
}

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

void injectDirectoryFault(const std::string& directory, int errnoValue) {
    dirListingState.faults.emplace_back(normalised(directory), errnoValue);
}

}  // namespace tram::platform
