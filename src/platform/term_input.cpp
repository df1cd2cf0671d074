#include "platform/term_input.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/input_wait.h"
#include "platform/state_reset.h"
#include "platform/term_session.h"

namespace tram::platform {

TermInputState termInput;

void resetTermInput() {
    termInput = {};
}
TRAM_REGISTER_RESET(1000, resetTermInput);

namespace {

long long nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Takes one decoded item: keys and mouse reports go out, probe answers are served.
void deliver(const InputItem& item, std::vector<SourceItem>& out) {
    switch (item.kind) {
        case ItemKind::Key:
            out.push_back({SourceItem::Kind::Key, item.key, {}});
            break;
        case ItemKind::Mouse:
            out.push_back({SourceItem::Kind::Mouse, {}, item.mouse});
            break;
        case ItemKind::Unmappable:
            ++termInput.unmappableCount;
            ringBell();
            break;
        case ItemKind::KittyReply:
            termInput.hasKittyReply = true;
            break;
        case ItemKind::DeviceAttributes:
            if (!termInput.hasProbeAnswer) {
                termInput.hasProbeAnswer = true;
                enableExtendedKeys(termInput.hasKittyReply);
            }
            break;
        case ItemKind::Nothing:
            break;
    }
}

// Decodes what is pending; an unfinished sequence waits unless timedOut.
void decodePending(bool timedOut, KeyDialect dialect, std::vector<SourceItem>& out) {
    std::string_view rest = termInput.pending;
    std::size_t used = 0;
    while (!rest.empty()) {
        const Decoded d = decodeInput(rest, timedOut, dialect);
        if (d.match != Match::Complete || d.length == 0) break;
        deliver(d.item, out);
        used += d.length;
        rest.remove_prefix(d.length);
    }
    termInput.pending.erase(0, used);
}

class TerminalSource final : public InputSource {
  public:
    void collect(std::vector<SourceItem>& out) override {
        const int fd = terminalFd();
        if (fd >= 0 && !hasLostTerminal_ && mayHaveBytes_) readAvailable(fd);
        decodeTerminalBytes(nowMs(), sessionKeyDialect(), out);
        // A terminal that went away ends the program as a quit signal would.
        if ((isQuitRequested() || hasLostTerminal_) && !hasSentQuit_) {
            hasSentQuit_ = true;
            out.push_back({SourceItem::Kind::Quit, {}, {}});
        }
    }

    void wait(int timeoutMs) override {
        // An unfinished sequence wakes us when its escape timeout runs out.
        if (!termInput.pending.empty()) {
            const long long left = termInput.pendingSinceMs + kEscapeTimeoutMs - nowMs();
            const int untilTimeout = left > 0 ? static_cast<int>(left) : 0;
            if (timeoutMs < 0 || untilTimeout < timeoutMs) timeoutMs = untilTimeout;
        }
        const WaitOutcome outcome = waitForInput(hasLostTerminal_ ? -1 : terminalFd(), timeoutMs);
        mayHaveBytes_ = outcome.isTerminalReadable;
    }

    Ticks ticks() override { return monotonicTicks(); }
    bool hasMouse() override { return sessionHasMouse(); }

  private:
    // Reads until the terminal has given all it had; then nothing more is read until a wait
    // finds the terminal readable, so the many looks of one pass cost no empty reads.
    void readAvailable(int fd) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                takeTerminalBytes({buffer, static_cast<std::size_t>(n)}, nowMs());
                if (static_cast<std::size_t>(n) < sizeof buffer) break;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n == 0 || (n < 0 && errno != EAGAIN)) hasLostTerminal_ = true;
            break;
        }
        mayHaveBytes_ = false;
    }

    bool hasSentQuit_ = false;
    bool hasLostTerminal_ = false;
    bool mayHaveBytes_ = true;  // until a read finds the terminal empty
};

TerminalSource source;

}  // namespace

InputSource& terminalInputSource() {
    return source;
}

void takeTerminalBytes(std::string_view bytes, long long now) {
    termInput.pending.append(bytes);
    termInput.pendingSinceMs = now;
}

void decodeTerminalBytes(long long now, KeyDialect dialect, std::vector<SourceItem>& out) {
    decodePending(false, dialect, out);
    if (!termInput.pending.empty() && now - termInput.pendingSinceMs >= kEscapeTimeoutMs)
        decodePending(true, dialect, out);
}

void decodeAll(std::string_view bytes, KeyDialect dialect, std::vector<SourceItem>& out) {
    termInput.pending.append(bytes);
    decodePending(false, dialect, out);
    decodePending(true, dialect, out);
}

}  // namespace tram::platform
