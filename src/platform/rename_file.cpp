#include "platform/rename_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tram::platform {

namespace {

Error systemError(int code) {
    return Error{code, std::strerror(code)};
}

// For file systems that have no atomic no-replace rename: link refuses an
// existing name, so nothing is ever overwritten.
Result<Done> linkThenUnlink(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return systemError(errno);
    if (::unlink(from.c_str()) != 0) {
        const int code = errno;
        ::unlink(to.c_str());
        return systemError(code);
    }
    return Done{};
}

}  // namespace

Result<Done> renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Done{};
    const int code = errno;
    if (code == EINVAL || code == ENOSYS || code == ENOTSUP) return linkThenUnlink(from, to);
    return systemError(code);
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace tram::platform
