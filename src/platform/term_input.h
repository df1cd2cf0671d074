// The real terminal as an input source: reads the session's descriptor without
// blocking, runs the decoder over what has come, and owns the escape timeout
// (bytes of an unfinished sequence that nothing completes within it are taken as
// typed). It also answers the start-up probe: a kitty keyboard reply turns that
// protocol on, a device-attributes reply without one turns on xterm's
// modifyOtherKeys.
#pragma once
#include <string>

#include "platform/input_source.h"

namespace tram::platform {

// How long a lone ESC waits for the rest of a sequence.
inline constexpr int kEscapeTimeoutMs = 35;
// How long a paste waits for more bytes before it ends without its end mark.
inline constexpr int kPasteTimeoutMs = 500;

struct TermInputState {
    std::string pending;           // bytes read but not yet decoded
    long long pendingSinceMs = 0;  // monotonic ms when pending last grew
    bool hasKittyReply = false;
    bool hasProbeAnswer = false;   // DA1 seen: the probe is over
    int unmappableCount = 0;       // characters dropped with a beep
    bool isInPaste = false;        // between the bracketed paste's start and end marks
    bool isPasteLineDone = false;  // the first line of the paste has ended
    std::string pasteLine;         // its bytes so far (as typed, UTF-8)
};

// Bracketed paste: the terminal wraps pasted text in these, so it never reads as keys.
inline constexpr std::string_view kPasteStart = "\x1b[200~";
inline constexpr std::string_view kPasteEnd = "\x1b[201~";
// Bytes of a paste's first line kept; no text field is wider.
inline constexpr std::size_t kMaxPasteLine = 512;

extern TermInputState termInput;
void resetTermInput();

// Drops what the terminal has sent and the decoder holds (after the terminal
// was handed to another program).
void discardTerminalInput();

// The source over the open terminal session.
InputSource& terminalInputSource();

// The reader's two steps, with the time given: bytes arrive at nowMs; then what
// is pending decodes, an unfinished sequence only once its escape timeout has
// run out by nowMs.
void takeTerminalBytes(std::string_view bytes, long long nowMs);
void decodeTerminalBytes(long long nowMs, KeyDialect dialect, std::vector<SourceItem>& out);

// Decodes everything in `bytes` and appends the items, the escape timeout
// counting as expired at the end (the fuzz target and tests use it).
void decodeAll(std::string_view bytes, KeyDialect dialect, std::vector<SourceItem>& out);

}  // namespace tram::platform
