#include "platform/program_location.h"

#include <system_error>

namespace tram::platform {

std::filesystem::path programDirectory(std::string_view argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && self.is_absolute()) return self.parent_path();
    // A bare name was found on PATH; its directory is unknown here.
    if (argv0.find('/') == std::string_view::npos) return {};
    std::filesystem::path given = std::filesystem::absolute(std::filesystem::path(argv0), ec);
    if (ec) return {};
    return given.lexically_normal().parent_path();
}

}  // namespace tram::platform
