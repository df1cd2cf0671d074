#include "platform/safe_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/state_reset.h"

namespace tram::platform {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr int kMaxLinks = 40;  // the kernel's own limit on a chain of links
constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempRandomLength = 6;  // mkstemp's XXXXXX

ssize_t realWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}
int realFsync(int fd) {
    return ::fsync(fd);
}
int realClose(int fd) {
    return ::close(fd);
}
int realRename(const char* from, const char* to) {
    return ::rename(from, to);
}

constexpr SafeWriteCalls kRealCalls{realWrite, realFsync, realClose, realRename};

// Follows symbolic links by hand, so a link whose target does not exist yet
// still leads to the place the data belongs.
std::filesystem::path followLinks(std::filesystem::path path) {
    std::error_code ec;
    path = std::filesystem::absolute(path, ec);
    for (int i = 0; i < kMaxLinks && std::filesystem::is_symlink(path, ec); ++i) {
        std::filesystem::path next = std::filesystem::read_symlink(path, ec);
        if (ec) break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path.lexically_normal();
}

std::filesystem::path notFollowed(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::absolute(path, ec).lexically_normal();
}

// Permission bits for a file that does not exist yet: what open(2) would give.
mode_t newFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
    }
    return 0644;
}

// Some file systems cannot sync a directory; the rename has happened anyway.
bool syncDirectory(const std::filesystem::path& dir, int& code) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        code = errno;
        return false;
    }
    bool ok = safeWrite.calls.fsync(fd) == 0 || errno == EINVAL;
    code = ok ? 0 : errno;
    ::close(fd);
    return ok;
}

bool isGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string temporaryFileName(std::string_view targetName, pid_t pid) {
    std::string name = ".";
    name += targetName;
    name += '.';
    name += std::to_string(pid);
    name += kTempMark;
    name.append(kTempRandomLength, 'X');
    return name;
}

std::optional<pid_t> temporaryFileOwner(std::string_view name, std::string_view targetName) {
    if (name.size() < 2 + targetName.size() || name[0] != '.' ||
        name.substr(1, targetName.size()) != targetName || name[1 + targetName.size()] != '.')
        return std::nullopt;
    name.remove_prefix(2 + targetName.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    const auto digits = static_cast<std::size_t>(end - name.data());
    if (error != std::errc{} || digits == 0 || pid <= 0 || name[0] == '+') return std::nullopt;
    name.remove_prefix(digits);
    if (!name.starts_with(kTempMark) || name.size() != kTempMark.size() + kTempRandomLength)
        return std::nullopt;
    for (char c : name.substr(kTempMark.size()))
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    return pid;
}

int removeAbandonedTemporaries(const std::filesystem::path& target) {
    const std::string targetName = target.filename().string();
    std::error_code ec;
    int removed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        const std::optional<pid_t> owner = temporaryFileOwner(name, targetName);
        if (!owner || *owner == ::getpid() || !isGone(*owner)) continue;
        // Only a plain file of ours: a link or a directory of that name is someone else's.
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(entry.path().c_str()) == 0) ++removed;
    }
    return removed;
}

SafeWriteState safeWrite{kRealCalls};

void resetSafeWrite() {
    safeWrite = {kRealCalls};
}
TRAM_REGISTER_RESET(1000, resetSafeWrite);

SafeFile::SafeFile(const std::filesystem::path& target, bool followsLinks)
    : finalPath_(followsLinks ? followLinks(target) : notFollowed(target)) {
    std::filesystem::path dir = finalPath_.parent_path();
    // Named so that a later save can tell ours, and abandoned, after a kill mid-save.
    removeAbandonedTemporaries(finalPath_);
    std::string pattern =
        (dir / temporaryFileName(finalPath_.filename().string(), ::getpid())).string();
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) {
        fail(errno);
        return;
    }
    tempPath_ = pattern;
    wasOpened_ = true;
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    // Only a regular file passes its bits on: a link left in place when links
    // are not followed says nothing about the file that replaces it.
    struct stat old {};
    if (::lstat(finalPath_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::fchmod(fd_, old.st_mode & 07777) != 0) fail(errno);
        // Keeps the owner where we may (root saving another user's file); otherwise
        // the new file is simply ours, which is no reason to refuse the save.
        [[maybe_unused]] int keptOwner = ::fchown(fd_, old.st_uid, old.st_gid);
    } else if (::fchmod(fd_, newFileMode()) != 0) {
        fail(errno);
    }
    buffer_.reserve(kBufferSize);
}

SafeFile::~SafeFile() {
    if (!isCommitted_) discard();
}

bool SafeFile::fail(int code) {
    if (!hasFailed_) {
        hasFailed_ = true;
        if (code == 0) code = EIO;
        error_ = Error{code, std::strerror(code)};
    }
    return false;
}

void SafeFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

bool SafeFile::write(std::span<const std::uint8_t> bytes) {
    if (hasFailed_ || isCommitted_) return false;
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return buffer_.size() < kBufferSize || flush();
}

bool SafeFile::write(std::string_view text) {
    return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool SafeFile::flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = safeWrite.calls.write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing would loop for ever; the disk is full.
        if (n <= 0) return fail(n == 0 ? ENOSPC : errno);
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

Result<Done> SafeFile::commit() {
    if (isCommitted_) return Error{EINVAL, std::strerror(EINVAL)};
    if (!hasFailed_ && flush()) {
        if (safeWrite.calls.fsync(fd_) != 0) fail(errno);
    }
    if (fd_ >= 0) {
        int fd = fd_;
        fd_ = -1;
        if (safeWrite.calls.close(fd) != 0) fail(errno);
    }
    if (!hasFailed_ && safeWrite.calls.rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
        fail(errno);
    if (hasFailed_) {
        discard();
        return error_;
    }
    tempPath_.clear();
    isCommitted_ = true;
    int code = 0;
    if (!syncDirectory(finalPath_.parent_path(), code)) return Error{code, std::strerror(code)};
    return Done{};
}

Result<Done> writeFileSafely(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes) {
    SafeFile file(target);
    file.write(bytes);
    return file.commit();
}

}  // namespace tram::platform
