/*
 * Turns off line buffering and echo, blocks until one byte arrives, then restores the saved
 * terminal modes.
 */
#include "platform/early_key_wait.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace tram::platform {

bool waitForKeyBeforeTerminal(int fd) {
    if (!::isatty(fd)) return false;
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) return false;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &raw) != 0) return false;
    char key = 0;
    ssize_t n;
    // Only a read interrupted by a signal is retried; end of input or another error gives false.
    do {
        n = ::read(fd, &key, 1);
    } while (n < 0 && errno == EINTR);
    ::tcsetattr(fd, TCSANOW, &saved);
    return n == 1;
}

}  // namespace tram::platform
