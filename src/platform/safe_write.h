// Writes a file so that a failure never costs the old one: the bytes go to a
// fresh temporary file in the target's directory, which is synced and renamed
// over the target only when every write, flush, sync and close succeeded.
// The temporary file carries the writer's process id, so one left by a killed
// save is recognised and removed by the next save of the same target.
// Every file the program writes (settings, work files, auto-save, screen dump)
// goes through here. Errors carry errno as code and the system's text as detail.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace tram::platform {

// The system calls the writer makes, replaceable so tests can make each fail.
struct SafeWriteCalls {
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
};

struct SafeWriteState {
    SafeWriteCalls calls;  // the real system calls after a reset
};
extern SafeWriteState safeWrite;
void resetSafeWrite();

// One file being written. Errors are sticky: after the first, writes do nothing
// and commit() returns that error. A file never committed is removed.
class SafeFile {
  public:
    // With followsLinks, a symbolic link at the target is kept and the file it
    // leads to is replaced; without, the link itself is replaced by the file
    // (for fixed names in shared directories, where a planted link must never
    // send the data elsewhere).
    explicit SafeFile(const std::filesystem::path& target, bool followsLinks = true);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    bool write(std::span<const std::uint8_t> bytes);
    bool write(std::string_view text);
    // Flushes, syncs and closes the temporary file, renames it over the target
    // and syncs the directory.
    Result<Done> commit();
    // The path the data will land at: the target with symbolic links followed.
    const std::filesystem::path& finalPath() const { return finalPath_; }
    // Whether the temporary file could be created: tells a target that cannot
    // be opened for writing from a write that failed on the way.
    bool wasOpened() const { return wasOpened_; }

  private:
    bool fail(int code);
    bool flush();
    void discard();

    std::filesystem::path finalPath_;
    std::filesystem::path tempPath_;
    int fd_ = -1;
    Error error_{};
    bool hasFailed_ = false;
    bool isCommitted_ = false;
    bool wasOpened_ = false;
    std::vector<std::uint8_t> buffer_;
};

// The temporary file of a save of `targetName` by process `pid`, with mkstemp's
// XXXXXX at the end: ".SONG.WRK.1234.tmp-XXXXXX".
std::string temporaryFileName(std::string_view targetName, pid_t pid);
// The process whose temporary file of `targetName` that name is, or nothing for
// any other name.
std::optional<pid_t> temporaryFileOwner(std::string_view name, std::string_view targetName);
// Removes the temporary files of `target` in its directory whose process no
// longer exists (a save killed on the way); returns how many went. Every save
// does this first; files of other names are never touched.
int removeAbandonedTemporaries(const std::filesystem::path& target);

// The whole file at once.
Result<Done> writeFileSafely(const std::filesystem::path& target,
                             std::span<const std::uint8_t> bytes);

}  // namespace tram::platform
