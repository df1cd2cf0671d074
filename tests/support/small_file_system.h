// A small file system of its own (tmpfs), mounted in a test's directory, for the
// full-disk and read-only cases. Tests run as root; a test that needs one checks
// isMounted() and fails, saying why, when it could not be mounted.
#pragma once
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace tram::test {

class SmallFileSystem {
  public:
    SmallFileSystem(const std::filesystem::path& where, const char* options) : where_(where) {
        std::filesystem::create_directory(where_);
        isMounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, options) == 0;
        if (!isMounted_) why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (isMounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isMounted() const { return isMounted_; }
    const std::string& whyNot() const { return why_; }
    bool makeReadOnly() const {
        return ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    std::filesystem::path where_;
    bool isMounted_ = false;
    std::string why_;
};

}  // namespace tram::test
