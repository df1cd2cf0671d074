#include "platform/foreground_wake.h"

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace tram::platform {

namespace {
// Made once and kept for the life of the process: the wait may hold it in its poll set.
int wakeFd() {
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}
}  // namespace

int foregroundWakeFd() {
    return wakeFd();
}

void wakeForeground() {
    int fd = wakeFd();
    if (fd < 0) return;
    std::uint64_t one = 1;
    // A full counter already means "wake"; nothing to do when the write fails.
    [[maybe_unused]] auto written = write(fd, &one, sizeof one);
}

void drainForegroundWake() {
    int fd = wakeFd();
    if (fd < 0) return;
    std::uint64_t count = 0;
    [[maybe_unused]] auto got = read(fd, &count, sizeof count);
}

}  // namespace tram::platform
