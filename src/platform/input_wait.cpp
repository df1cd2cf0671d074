/*
 * Puts the foreground to sleep in one poll and serves the wake descriptors that become ready. The
 * table stays packed: entries 0 to wakeCount - 1 are in use, and adding and removing both keep
 * that. waitForInput polls the terminal, if any, followed by a copy of the table, and reports the
 * result in a WaitOutcome.
 */
#include "platform/input_wait.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/state_reset.h"

namespace tram::platform {

InputWaitState inputWait;

void resetInputWait() {
    inputWait = {};
}
TRAM_REGISTER_RESET(1000, resetInputWait);

bool addWakeDescriptor(int fd, WakeHandler handler) {
    if (fd < 0) return false;
    // Searching first lets a known descriptor change its handler even when the table is full.
    for (int i = 0; i < inputWait.wakeCount; ++i) {
        if (inputWait.wakes[i].fd == fd) {
            inputWait.wakes[i].handler = handler;
            return true;
        }
    }
    if (inputWait.wakeCount == kMaxWakeDescriptors) return false;
    inputWait.wakes[inputWait.wakeCount++] = {fd, handler};
    return true;
}

void removeWakeDescriptor(int fd) {
    for (int i = 0; i < inputWait.wakeCount; ++i) {
        if (inputWait.wakes[i].fd != fd) continue;
        // Closes the gap and keeps the order: removing 6 from 5, 6, 7 leaves 5, 7.
        for (int j = i + 1; j < inputWait.wakeCount; ++j)
            inputWait.wakes[j - 1] = inputWait.wakes[j];
        inputWait.wakes[--inputWait.wakeCount] = {};
        return;
    }
}

namespace {
void discardReadable(int fd) {
    char scratch[64];
    // One read: a pipe or eventfd that stays readable brings the next wait back.
    [[maybe_unused]] ssize_t n = read(fd, scratch, sizeof scratch);
}
}  // namespace

WaitOutcome waitForInput(int terminalFd, int timeoutMs) {
    pollfd fds[kMaxWakeDescriptors + 1];
    nfds_t count = 0;
    if (terminalFd >= 0) fds[count++] = {terminalFd, POLLIN, 0};
    // Maps poll slots back to table entries: with a terminal, slot 3 is entry 2.
    const nfds_t firstWake = count;
    // Handlers may change the table; serve a copy of what was polled.
    const InputWaitState polled = inputWait;
    for (int i = 0; i < polled.wakeCount; ++i) fds[count++] = {polled.wakes[i].fd, POLLIN, 0};

    WaitOutcome outcome;
    const int ready = poll(fds, count, timeoutMs);
    if (ready < 0) return outcome;  // EINTR: a signal; the caller looks again
    if (ready == 0) {
        outcome.timedOut = true;
        return outcome;
    }
    // poll reports a hang-up or error unasked; counting it as readable lets the caller's read find
    // out.
    if (terminalFd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
        outcome.isTerminalReadable = true;
    for (nfds_t i = firstWake; i < count; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        // Taken from the copy, so a ready descriptor is served even if an earlier handler in this
        // pass removed it.
        const WakeDescriptor& w = polled.wakes[i - firstWake];
        if (w.handler != nullptr)
            w.handler(w.fd);
        else
            discardReadable(w.fd);
        outcome.woke = true;
    }
    return outcome;
}

}  // namespace tram::platform
