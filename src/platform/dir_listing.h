// Reading directories for the file selector: the subdirectories and the regular
// files of one directory that match a wildcard pattern with its MS-DOS meaning
// ("*.WRK" matches "song.wrk"; "*.*" matches every name, dotted or not), with
// their sizes and modification times, and the current directory. Tests make a
// directory unreadable through the fault seam, since they run as root.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace tram::platform {

enum class EntryKind : std::uint8_t { Directory, File };

// Local modification time, as the listing shows it.
struct FileStamp {
    int year = 1980;  // full year
    int month = 1;    // 1-12
    int day = 1;      // 1-31
    int hour = 0;     // 0-23
    int minute = 0;
};

struct DirEntry {
    EntryKind kind = EntryKind::File;
    std::string name;  // as the system has it (UTF-8 on Linux)
    std::uint64_t size = 0;
    FileStamp stamp{};
};

// Case-insensitive for ASCII letters; "*" is any run, "?" any one character.
// With a dot in the pattern, name and extension are matched apart (split at the
// last dot; a name without a dot has an empty extension).
bool matchesPattern(std::string_view name, std::string_view pattern);

// Directories first, each group in ascending byte order of the names (unsigned).
bool listsBefore(const DirEntry& a, const DirEntry& b);

// Every directory ("." and ".." included, other names starting with a dot left
// out), then the regular files matching the pattern; FIFOs, sockets and devices
// are never listed (opening them could block). Sorted by listsBefore. A failure
// to open or read the directory is an Error with the errno as code and the
// system's text as detail; a device error also sets the disk-error flag.
Result<std::vector<DirEntry>> listDirectory(const std::string& directory, std::string_view pattern);

// The process's current directory, or an Error.
Result<std::string> currentDirectory();
Result<Done> changeDirectory(const std::string& directory);
// Joins with one "/" between the parts.
std::string joinPath(std::string_view directory, std::string_view name);

// Fault seam: listing this directory (compared after making both absolute and
// normal) fails with errnoValue, as if the system had refused it.
void injectDirectoryFault(const std::string& directory, int errnoValue);

struct DirListingState {
    std::vector<std::pair<std::string, int>> faults;  // normalised path, errno
};
extern DirListingState dirListingState;
void resetDirListing();

}  // namespace tram::platform
