// CPU used by an idle program: waitEvent with nothing to do for 5 s, over a real
// terminal session on a pseudo terminal (the child process owns it as its
// terminal), with the idle hook counting its calls. Prints the CPU share of one
// core; the goal is under 1%.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/input_source.h"
#include "platform/term_input.h"
#include "platform/term_session.h"
#include "screen/keyboard.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSeconds = 5.0;

Clock::time_point start;
long idleCalls = 0;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int endPeek() {
    return 1;
}
int endRead() {
    return 'x';
}

// After the measured time, the next look for a key finds one and the wait ends.
void onIdle() {
    ++idleCalls;
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    if (elapsed.count() >= kSeconds) {
        tram::screen::setKeyPeek(endPeek);
        tram::screen::setKeyReader(endRead);
    }
}

int measure(bool hasTerminal) {
    using namespace tram;
    if (hasTerminal) {
        if (!platform::openTerminalSession({})) return 2;
        platform::setInputSource(&platform::terminalInputSource());
    }
    screen::initMouse();
    screen::setEventMask(screen::kEventKey | screen::kEventLeftPress | screen::kEventRightPress);
    screen::setIdleHook(onIdle);
    const double cpuBefore = cpuSeconds();
    start = Clock::now();
    screen::waitEvent();
    const std::chrono::duration<double> wall = Clock::now() - start;
    const double cpu = cpuSeconds() - cpuBefore;
    platform::closeTerminalSession();
    std::printf(
        "idle waitEvent%s: %.2f s wall, %.4f s CPU = %.3f%% of one core, "
        "%ld idle calls (%.1f per second)\n",
        hasTerminal ? " on a terminal session" : " without a terminal", wall.count(), cpu,
        100.0 * cpu / wall.count(), idleCalls, static_cast<double>(idleCalls) / wall.count());
    std::fflush(stdout);  // the child leaves with _Exit
    return 0;
}

}  // namespace

int main() {
    int master = -1;
    int slave = -1;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return measure(false);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(master);
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        std::_Exit(measure(true));
    }
    close(slave);
    // Take what the session writes, so it never blocks on a full pty.
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            char buffer[4096];
            if (read(master, buffer, sizeof buffer) <= 0) usleep(10000);
        }
    }
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
