/*
 * Decides whether a terminal is usable before the session changes its modes. The type check works
 * on strings alone. The size check measures through the descriptor, writes one resize request,
 * then polls until the window is large enough or the wait runs out. Refusals come back as text for
 * the caller.
 */
#include "platform/terminal_checks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

#include "platform/term_session.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace tram::platform {

namespace {
constexpr auto kResizeWait = std::chrono::milliseconds(1000);
constexpr auto kResizePoll = std::chrono::milliseconds(20);

std::optional<TerminalSize> sizeOf(int fd) {
    winsize ws{};
    // A zero count means the size is unknown, so it is treated like a failed ioctl.
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
    return TerminalSize{ws.ws_row, ws.ws_col};
}

bool isLargeEnough(TerminalSize s) {
    return s.rows >= kMinimumRows && s.columns >= kMinimumColumns;
}
}  // namespace

std::optional<std::string> unusableTerminalType(const char* term, const char* tramTerm) {
    const std::string_view type = term != nullptr ? term : "";
    if (type == "dumb")
        return std::string(
            "The terminal type is \"dumb\" (TERM=dumb): it cannot place the cursor, and "
            "Trambelo draws a full screen. Run Trambelo in a terminal such as xterm, or set "
            "TERM to the type of the terminal you use.");
    // An empty TERM counts as unset; a non-empty TRAM_TERM excuses that, but not "dumb" above.
    if (type.empty() && (tramTerm == nullptr || tramTerm[0] == '\0'))
        return std::string(
            "The terminal type is not set (no TERM), so Trambelo cannot tell whether the "
            "terminal can place the cursor. Set TERM to the type of the terminal you use (for "
            "example xterm-256color).");
    return std::nullopt;
}

std::string growRequest(TerminalSize now) {
    char text[32];
    // A window of 100 columns and 20 rows asks for 25 rows and keeps its 100 columns.
    std::snprintf(text, sizeof text, "\x1b[8;%d;%dt", std::max(now.rows, kMinimumRows),
                  std::max(now.columns, kMinimumColumns));
    return text;
}

TerminalSize askToGrow(int fd, TerminalSize now) {
    const std::string request = growRequest(now);
    // After a failed or partial write the wait is skipped and the old size stands.
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
        return now;
    const auto until = std::chrono::steady_clock::now() + kResizeWait;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(kResizePoll);
        if (auto size = sizeOf(fd); size && isLargeEnough(*size)) return *size;
    }
    // Time is up: a window that grew only partly reports its real size, and `now` serves if none
    // can be read.
    return sizeOf(fd).value_or(now);
}

std::string tooSmallMessage(TerminalSize size) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "The terminal has %d columns and %d rows; Trambelo needs at least %d columns "
                  "and %d rows: resize the window to at least %d\u00d7%d.",
                  size.columns, size.rows, kMinimumColumns, kMinimumRows, kMinimumColumns,
                  kMinimumRows);
    return text;
}

}  // namespace tram::platform
