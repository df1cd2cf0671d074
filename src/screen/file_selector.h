// The file selector: a modal box listing the subdirectories and the matching
// files of the current directory, in which the user walks the disk and picks a
// file. The current directory stays where the user left it, also after Cancel.
// The listing lives in two blocks of the handle heap while the box is open.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dir_listing.h"

namespace tram::screen {

inline constexpr int kSelectorRows = 18;
inline constexpr int kSelectorColumns = 70;
inline constexpr int kSelectorListRows = 12;
inline constexpr int kSelectorListColumns = 39;
inline constexpr int kSelectorPathColumns = 64;
inline constexpr int kSelectorNameColumns = 14;
inline constexpr int kSelectorOkay = -1000;
inline constexpr int kSelectorCancel = -1001;

// 1 with the chosen file's full path in `path`; 0 when cancelled or on error.
int selectFile(std::string& path, std::string_view pattern);

// How a listing line reads (without the reverse colours of the cursor).
std::string listingLine(const platform::DirEntry& entry);
// A name as the screen shows it: code page 437, cut to its 14 columns.
std::string shownName(std::string_view name);
// The path line: directory, "/" and pattern, a long directory cut to its tail.
std::string pathLine(std::string_view directory, std::string_view pattern);

}  // namespace tram::screen
