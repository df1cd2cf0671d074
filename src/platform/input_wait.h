// The one place the foreground sleeps: poll over the terminal and the wake-up
// descriptors other modules register (the MIDI interface's, the terminal
// session's signal pipe), with a timeout. A registered descriptor's handler runs
// in the foreground, inside the wait, when it is readable; it must drain the
// descriptor, or the next wait returns at once.
#pragma once
#include <array>

namespace tram::platform {

using WakeHandler = void (*)(int fd);

inline constexpr int kMaxWakeDescriptors = 8;

struct WakeDescriptor {
    int fd = -1;
    WakeHandler handler = nullptr;  // null: the wait reads and discards what is there
};

struct InputWaitState {
    std::array<WakeDescriptor, kMaxWakeDescriptors> wakes{};
    int wakeCount = 0;
};

extern InputWaitState inputWait;
// Forgets every registration (descriptors are their owners' to close).
void resetInputWait();

// False when the table is full or fd is negative; registering an fd again
// replaces its handler.
bool addWakeDescriptor(int fd, WakeHandler handler);
void removeWakeDescriptor(int fd);

struct WaitOutcome {
    bool isTerminalReadable = false;
    bool woke = false;  // a wake descriptor fired (its handler has run)
    bool timedOut = false;
};

// Sleeps until the terminal (terminalFd; -1 for none) has bytes, a wake
// descriptor fires, a signal interrupts or timeoutMs passes (0: only looks;
// negative: no timeout). Never spins: with nothing to watch it just sleeps.
WaitOutcome waitForInput(int terminalFd, int timeoutMs);

}  // namespace tram::platform
