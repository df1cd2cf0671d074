#include "platform/term_input.h"

#include <termios.h>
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

void discardTerminalInput() {
    if (const int fd = terminalFd(); fd >= 0) ::tcflush(fd, TCIFLUSH);
    termInput.pending.clear();
    termInput.pendingSinceMs = 0;
}

namespace {

long long nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 345,678,901 ns give 2345.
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
            // Only the first answer switches the extended keys, using hasKittyReply as it stands
            // then; a kitty reply decoded later only sets the flag.
            if (!termInput.hasProbeAnswer) {
                termInput.hasProbeAnswer = true;
                enableExtendedKeys(termInput.hasKittyReply);
            }
            break;
        case ItemKind::Nothing:
            break;
    }
}

// The printable code page 437 characters of a paste's first line: its bytes decoded as
// typed text, every key that is not a character left out.
std::string pastedText(std::string_view bytes, KeyDialect dialect) {
    std::string text;
    while (!bytes.empty()) {
        const Decoded d = decodeInput(bytes, true, dialect);
        if (d.length == 0) break;
        const int code = d.item.key.code;
        if (d.item.kind == ItemKind::Key && code >= 32 && code <= 255 && code != 127)
            text += static_cast<char>(code);
        bytes.remove_prefix(d.length);
    }
    return text;
}

void endPaste(KeyDialect dialect, std::vector<SourceItem>& out) {
    out.push_back({SourceItem::Kind::Paste, {}, {}, pastedText(termInput.pasteLine, dialect)});
    termInput.isInPaste = false;
    termInput.isPasteLineDone = false;
    termInput.pasteLine.clear();
}

// Takes paste bytes from `rest` up to the end mark; returns the bytes used. A tail that may
// be the start of the end mark waits for more.
std::size_t takePasteBytes(std::string_view rest, KeyDialect dialect,
                           std::vector<SourceItem>& out) {
    const std::size_t end = rest.find(kPasteEnd);
    std::size_t body = end;
    if (end == std::string_view::npos) {
        body = rest.size();
        for (std::size_t k = std::min(rest.size(), kPasteEnd.size() - 1); k > 0; --k)
            if (kPasteEnd.starts_with(rest.substr(rest.size() - k))) {
                body = rest.size() - k;
                break;
            }
    }
    for (const char c : rest.substr(0, body)) {
        if (termInput.isPasteLineDone) break;
        if (c == '\r' || c == '\n')
            termInput.isPasteLineDone = true;
        else if (termInput.pasteLine.size() < kMaxPasteLine)
            termInput.pasteLine += c;
    }
    if (end == std::string_view::npos) return body;
    endPaste(dialect, out);
    return end + kPasteEnd.size();
}

// Decodes what is pending; an unfinished sequence waits unless timedOut.
void decodePending(bool timedOut, KeyDialect dialect, std::vector<SourceItem>& out) {
    std::string_view rest = termInput.pending;
    std::size_t used = 0;
    while (!rest.empty()) {
        if (termInput.isInPaste || rest.starts_with(kPasteStart)) {
            if (!termInput.isInPaste) rest.remove_prefix(kPasteStart.size());
            if (!termInput.isInPaste) used += kPasteStart.size();
            termInput.isInPaste = true;
            const std::size_t taken = takePasteBytes(rest, dialect, out);
            used += taken;
            rest.remove_prefix(taken);
            if (termInput.isInPaste) break;
            continue;
        }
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
        const std::size_t first = out.size();
        decodeTerminalBytes(nowMs(), sessionKeyDialect(), out);
        // While the notice hides the picture, keys and the mouse act on nothing visible.
        if (isTerminalTooSmall()) out.resize(first);
        // A terminal that went away ends the program as a quit signal would.
        if ((isQuitRequested() || hasLostTerminal_) && !hasSentQuit_) {
            hasSentQuit_ = true;
            out.push_back({SourceItem::Kind::Quit, {}, {}});
        }
    }

    void wait(int timeoutMs) override {
        // An unfinished sequence (or paste) wakes us when its timeout runs out.
        if (!termInput.pending.empty() || termInput.isInPaste) {
            const int limit = termInput.isInPaste ? kPasteTimeoutMs : kEscapeTimeoutMs;
            const long long left = termInput.pendingSinceMs + limit - nowMs();
            const int untilTimeout = left > 0 ? static_cast<int>(left) : 0;
            if (timeoutMs < 0 || untilTimeout < timeoutMs) timeoutMs = untilTimeout;
        }
        const WaitOutcome outcome = waitForInput(hasLostTerminal_ ? -1 : terminalFd(), timeoutMs);
        mayHaveBytes_ = outcome.isTerminalReadable;
    }

    Ticks ticks() override { return monotonicTicks(); }
    std::int64_t micros() override { return monotonicMicros(); }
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
    // Each arrival restarts the timeout for the whole tail, so a sequence split over several reads
    // is timed from its latest piece.
    termInput.pendingSinceMs = now;
}

void decodeTerminalBytes(long long now, KeyDialect dialect, std::vector<SourceItem>& out) {
    decodePending(false, dialect, out);
    // A paste whose end mark never comes ends when its bytes stop, so the keyboard lives on.
    if (termInput.isInPaste && now - termInput.pendingSinceMs >= kPasteTimeoutMs) {
        termInput.pending.clear();  // the tail that looked like the start of the end mark
        endPaste(dialect, out);
    }
    if (!termInput.pending.empty() && now - termInput.pendingSinceMs >= kEscapeTimeoutMs)
        decodePending(true, dialect, out);
}

void decodeAll(std::string_view bytes, KeyDialect dialect, std::vector<SourceItem>& out) {
    termInput.pending.append(bytes);
    decodePending(false, dialect, out);
    if (termInput.isInPaste) {
        termInput.pending.clear();
        endPaste(dialect, out);
    }
    decodePending(true, dialect, out);
}

}  // namespace tram::platform
