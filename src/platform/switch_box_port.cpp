/*
 * Writes one byte to the device named in the environment and turns a failure into an Error
 * carrying errno. SIGPIPE is blocked around the write, so a reader that has gone comes back as
 * EPIPE.
 */
#include "platform/switch_box_port.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace tram::platform {

namespace {

Error errorFor(const char* device, int code) {
    return Error{code, std::string(device) + ": " + std::strerror(code)};
}

// A reader that went away between open and write would raise SIGPIPE, which
// ends the program by default. Block it for the one write and swallow it.
ssize_t writeWithoutSigpipe(int fd, std::uint8_t byte) {
    sigset_t pipeOnly, old;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE already pending was not raised by this write, so it is noted first and left
    // pending.
    bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
    ssize_t n;
    do {
        n = ::write(fd, &byte, 1);
    } while (n < 0 && errno == EINTR);
    int code = errno;
    if (n < 0 && code == EPIPE && !wasPending) {
        // The zero timeout takes the signal without waiting for one.
        timespec now{0, 0};
        sigtimedwait(&pipeOnly, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = code;
    return n;
}

}  // namespace

Result<Done> writeSwitchBoxByte(std::uint8_t state) {
    const char* device = std::getenv(kSwitchBoxVariable);
    if (device == nullptr || *device == '\0') return Done{};
    int fd = ::open(device, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errorFor(device, errno);
    ssize_t n = writeWithoutSigpipe(fd, state);
    // A write of 0 bytes sets no errno, so it is reported as EAGAIN. A close error counts only if
    // the write succeeded.
    int code = n == 1 ? 0 : (n < 0 ? errno : EAGAIN);
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code != 0) return errorFor(device, code);
    return Done{};
}

}  // namespace tram::platform
