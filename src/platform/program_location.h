// Where the running program's own file is, for the support files that are
// installed next to it. Taken from the kernel, not from the command line, so
// it is right however the program was started.
#pragma once
#include <filesystem>
#include <string_view>

namespace tram::platform {

// The directory holding the running executable. When the kernel cannot say,
// the directory of `argv0` made absolute if that names a path; else empty.
std::filesystem::path programDirectory(std::string_view argv0);

}  // namespace tram::platform
