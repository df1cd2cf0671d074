/*
 * Collects screen changes as terminal output and sends them in whole frames. writeRowSpan encodes
 * cells into screenOutput.pending against the shadow of what the terminal shows, while the cursor
 * calls only record position and shape. The endFrame that closes the outermost frame adds the
 * cursor and hands everything to the sink; a change made outside a frame is flushed as a small
 * frame of its own. initScreenWith must come first, because endFrame throws pending output away
 * until isInitialised is set.
 */
#include "screen/screen_output.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/state_reset.h"
#include "platform/term_session.h"
#include "screen/mouse.h"
#include "screen/window.h"

namespace tram::screen {

ScreenOutputState screenOutput;

namespace {

using platform::FrameStyle;

// Index: OutputMode; value: how its changed cells reach the terminal. The two
// direct-to-memory modes of a PC become the same shadow-diff writer.
constexpr std::array<FrameStyle, 4> kStyleOfMode = {
    FrameStyle::Runs,       // dump
    FrameStyle::Runs,       // snow
    FrameStyle::EveryCell,  // bios
    FrameStyle::PcAnsi,     // ansi
};

// Every terminal offers what an EGA or VGA did: the small shapes apply.
constexpr bool kHasEgaOrVga = true;
constexpr std::uint8_t kCursorOff = 0x20;  // bit 5 of the start scan line

// Raises the depth to 1 so that endFrame brings it back to 0 and sends; at depth 0 endFrame would
// return at once.
void flushIfOutsideFrame() {
    if (screenOutput.frameDepth == 0) {
        ++screenOutput.frameDepth;
        endFrame();
    }
}

// Turns scan lines into one of two looks by testing whether twice the start is within the end: 0
// to 7 gives a block, while 6 to 7 (12 against 7) and 12 to 13 give an underline.
platform::CursorRequest cursorRequest() {
    const auto& s = screenOutput;
    platform::CursorRequest request;
    request.isVisible = (s.cursorStart & kCursorOff) == 0;
    // A shape that starts in the upper half of the cell is a block.
    request.look = (s.cursorStart & 0x1F) * 2 <= (s.cursorEnd & 0x1F)
                       ? platform::CursorLook::Block
                       : platform::CursorLook::Underline;
    // placeCursor stores positions unchecked, so they are brought onto the screen here.
    request.row = std::clamp(s.cursor.row, 0, s.rows - 1);
    request.column = std::clamp(s.cursor.column, 0, s.columns - 1);
    return request;
}

// Runs of separators count as one and give no empty words. Since parseTermWords goes by place,
// "color//snow" has "snow" as its second word, where no mode is looked for.
std::vector<std::string> splitWords(std::string_view value) {
    std::vector<std::string> words;
    std::string word;
    for (char c : value) {
        if (c == ' ' || c == ',' || c == '/') {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string holds an unspecified value, so it is cleared before the next
            // word.
            word.clear();
            continue;
        }
        // tolower is undefined for negative values, which a plain char above 127 may be.
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

}  // namespace

void resetScreenOutput() {
    screenOutput = {};
}
TRAM_REGISTER_RESET(110, resetScreenOutput);

// The words count by place: colour, cell size, mode. "mono" alone gives a big cell and Dump, and
// "color" alone a small cell and Snow. "xterm-256color" matches nothing and gives the detected
// choice.
TermChoice parseTermWords(std::optional<std::string_view> value) {
    // Detection on Linux: a colour display with an EGA or better, so the direct mode.
    // It also applies when no word matches, which is what the usual TERM values give.
    const TermChoice detected{true, false, OutputMode::Dump};
    if (!value) return detected;
    const std::vector<std::string> words = splitWords(*value);
    // A missing word reads as an empty string, which equals none of the names, so short values
    // need no length checks.
    auto word = [&words](std::size_t i) { return i < words.size() ? words[i] : std::string(); };
    constexpr std::pair<std::string_view, OutputMode> kModes[] = {
        {"dump", OutputMode::Dump},
        {"snow", OutputMode::Snow},
        {"bios", OutputMode::Bios},
        {"ansi", OutputMode::Ansi},
    };
    bool anyMatch = false;
    TermChoice choice = detected;
    if (word(0) == "mono" || word(0) == "color") {
        choice.isColour = word(0) == "color";
        anyMatch = true;
    }
    choice.isBigCell = !choice.isColour;
    if (word(1) == "big" || word(1) == "small") {
        choice.isBigCell = word(1) == "big";
        anyMatch = true;
    }
    choice.mode = choice.isColour ? OutputMode::Snow : OutputMode::Dump;
    for (const auto& [name, mode] : kModes) {
        if (word(2) == name) {
            choice.mode = mode;
            anyMatch = true;
        }
    }
    // With no match `choice` cannot be used: its mode has already become Snow, while the detected
    // mode is Dump.
    return anyMatch ? choice : detected;
}

// The order of the tests is their priority: "norep" in either variable beats "rep", and both beat
// what the terminal type suggests. An unknown type gets None, because a terminal without REP would
// drop the repeated characters.
platform::RepeatSupport terminalRepeats(const TerminalEnvironment& e) {
    using platform::RepeatSupport;
    auto hasWord = [](std::optional<std::string_view> value, std::string_view word) {
        if (!value) return false;
        const std::vector<std::string> words = splitWords(*value);
        return std::find(words.begin(), words.end(), word) != words.end();
    };
    if (hasWord(e.tramTerm, "norep") || hasWord(e.term, "norep")) return RepeatSupport::None;
    if (hasWord(e.tramTerm, "rep")) return RepeatSupport::Any;
    const std::vector<std::string> words =
        e.term ? splitWords(*e.term) : std::vector<std::string>{};
    const std::string type = words.empty() ? std::string() : words[0];
    // GNU screen ignores REP; tmux repeats only a character of one byte.
    if (e.isInScreen || (type.starts_with("screen") && !e.isInTmux)) return RepeatSupport::None;
    if (e.isInTmux || type.starts_with("tmux")) return RepeatSupport::Ascii;
    constexpr std::string_view kFamilies[] = {"xterm", "vte", "gnome", "kitty", "foot", "wezterm"};
    const bool known =
        std::any_of(std::begin(kFamilies), std::end(kFamilies),
                    [&](std::string_view family) { return type.starts_with(family); });
    return known ? RepeatSupport::Any : RepeatSupport::None;
}

namespace {
std::optional<std::string_view> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}
}  // namespace

TermChoice termChoiceFromEnvironment() {
    const auto tramTerm = environmentValue("TRAM_TERM");
    const auto term = environmentValue("TERM");
    // TRAM_TERM replaces TERM for colour, cell and mode; the repeat test below looks at both.
    TermChoice choice = parseTermWords(tramTerm ? tramTerm : term);
    choice.repeats = terminalRepeats({tramTerm, term, environmentValue("TMUX").has_value(),
                                      environmentValue("STY").has_value()});
    return choice;
}

// Blink and intensity come from the foreground, and the background is cut to three bits so that it
// cannot set blink. Foreground 0x8E on background 1 gives 0x9E.
std::uint8_t colourSchemeMap(int foreground, int background) {
    return static_cast<std::uint8_t>((foreground & 0x8F) | ((background & 7) << 4));
}

// Reduces colours to what a monochrome adapter shows: normal, underlined (foreground 1) or
// reversed. Any background but 0 becomes 7 and forces the foreground to 0, so 0x0E on 1 gives
// 0x78, while 0x0E on 0 gives 0x0F.
std::uint8_t monochromeSchemeMap(int foreground, int background) {
    const int kept = foreground & 0x88;  // blink and intensity
    int f = foreground & 7;
    int b = background & 7;
    if (f != 0 && f != 1) f = 7;
    if (b != 0) b = 7;
    if (b == 7) f = 0;
    return static_cast<std::uint8_t>((b << 4) | kept | f);
}

std::uint8_t mapColour(int foreground, int background) {
    // Falls back to the colour map as long as no scheme has been set.
    auto map = screenOutput.colourMap ? screenOutput.colourMap : colourSchemeMap;
    return map(foreground, background);
}

Window* initScreen() {
    return initScreenWith(termChoiceFromEnvironment());
}

Window* initScreenWith(const TermChoice& choice) {
    // The sink is carried over the reset, so one set before start-up stays in use.
    FrameSink sink = screenOutput.sink;
    screenOutput = {};
    screenOutput.sink = sink ? sink : platform::writeFrame;
    platform::setRepaintHandler(repaintScreen);
    auto& s = screenOutput;
    s.choice = choice;
    s.colourMap = choice.isColour ? colourSchemeMap : monochromeSchemeMap;
    s.format.style = kStyleOfMode[static_cast<std::size_t>(choice.mode)];
    s.format.drawing = choice.isColour ? platform::AttributeDrawing::Colour
                                       : platform::AttributeDrawing::Monochrome;
    s.format.repeats = choice.repeats;
    // isInitialised is set only further down, so this records the shape and sends nothing.
    if (choice.isBigCell)
        setCursorShape(12, 13);
    else
        setCursorShape(6, 7);
    s.image.fill(Cell{' ', mapColour(7, 0)});
    s.isInitialised = true;

    Window* root = createWindow(0, 0, 0, 0);
    if (!root) {
        // With no root window, output is shut off again, and later frames are discarded.
        s.isInitialised = false;
        return nullptr;
    }
    setWindowColours(root, 7, 0);
    clearWindow(root);
    windows.root = root;
    windows.defaultOutput = root;

    // Start-up hides the cursor right after this: showing it here would only flash.
    s.isCursorDeferred = true;
    // One outer frame makes the clearing or the full refresh go out as a single write.
    beginFrame();
    if (choice.mode == OutputMode::Ansi) {
        // The PC's ANSI start: clear, and trust that the screen now holds blanks.
        s.pending += "\x1b[2J";
        // The shadow must match what the clear leaves; otherwise later writes would be compared
        // with the wrong cells.
        platform::assumeTerminalShows(s.shadow, Cell{' ', mapColour(7, 0)});
    } else {
        // Nothing is known of the terminal: the root window's refresh writes every cell.
        platform::forgetTerminal(s.shadow);
        refreshWindow(root);
    }
    endFrame();
    s.isCursorDeferred = false;
    initMouse();
    return root;
}

// Clears the bottom row and leaves the cursor at the start of the row above it, all in one frame.
void leaveScreen() {
    Window* root = windows.root;
    beginFrame();
    if (root) {
        setCursor(root, windowRows(root) - 1, 0);
        clearToEndOfLine(root);
        refreshWindow(root);
    }
    placeCursor(0, screenOutput.rows - 2);
    showCursor();
    endFrame();
    hideMouse();
}

void writeRowSpan(const Cell* cells, int row, int column, int count) {
    if (count <= 0) return;
    platform::encodeRowSpan(screenOutput.format,
                            std::span<const Cell>(cells, static_cast<std::size_t>(count)), row,
                            column, screenOutput.shadow, screenOutput.pending);
    flushIfOutsideFrame();
}

// Takes the column first, unlike setCursorPosition, and accepts any position.
void placeCursor(int column, int row) {
    screenOutput.cursor = {row, column};
    flushIfOutsideFrame();
}

bool setCursorPosition(int row, int column) {
    if (row < 0 || row > screenOutput.rows - 1) return false;
    if (column < 0 || column > screenOutput.columns - 1) return false;
    placeCursor(column, row);
    return true;
}

void setCursorShape(std::uint8_t start, std::uint8_t end) {
    // Keeps a hidden cursor hidden when its shape changes. showCursor raises the count before it
    // calls here, so the bit it has just cleared is not set again.
    if (screenOutput.cursorVisibility < 0) start |= kCursorOff;
    screenOutput.cursorStart = start;
    screenOutput.cursorEnd = end;
    flushIfOutsideFrame();
}

// Shows and hides are counted, and the cursor is visible from 0 up. Two hides from 0 need two
// shows, and a surplus show must be matched by a hide before another hide takes effect.
void showCursor() {
    auto& s = screenOutput;
    if (++s.cursorVisibility >= 0)
        setCursorShape(static_cast<std::uint8_t>(s.cursorStart & ~kCursorOff), s.cursorEnd);
}

void hideCursor() {
    auto& s = screenOutput;
    if (--s.cursorVisibility < 0)
        setCursorShape(static_cast<std::uint8_t>(s.cursorStart | kCursorOff), s.cursorEnd);
}

void blockCursor() {
    if (screenOutput.choice.isColour || kHasEgaOrVga)
        setCursorShape(0, 7);
    else
        setCursorShape(0, 13);
}

void normalCursor() {
    if (screenOutput.choice.isColour || kHasEgaOrVga)
        setCursorShape(6, 7);
    else
        setCursorShape(12, 13);
}

// Beyond kCursorStackDepth the push is counted but its position is not kept, so pushes and pops
// still pair up and the outer positions come back correctly.
void pushCursor() {
    auto& s = screenOutput;
    if (s.cursorDepth < kCursorStackDepth)
        s.cursorStack[static_cast<std::size_t>(s.cursorDepth)] = s.cursor;
    ++s.cursorDepth;
}

void popCursor() {
    auto& s = screenOutput;
    if (s.cursorDepth == 0) return;
    --s.cursorDepth;
    if (s.cursorDepth >= kCursorStackDepth) return;  // that push was only counted
    const CursorPosition saved = s.cursorStack[static_cast<std::size_t>(s.cursorDepth)];
    placeCursor(saved.column, saved.row);
}

void ensure25Lines() {}
void set43Lines() {}
void set50Lines() {}

void setFrameSink(FrameSink sink) {
    screenOutput.sink = sink;
}

void beginFrame() {
    ++screenOutput.frameDepth;
}

void endFrame() {
    auto& s = screenOutput;
    // A surplus endFrame is ignored; a negative depth would keep later frames from closing at
    // zero.
    if (s.frameDepth <= 0) return;
    if (--s.frameDepth > 0) return;
    if (!s.isInitialised) {
        s.pending.clear();
        return;
    }
    // The cursor goes last, because writing cells moves the terminal's own cursor.
    if (!s.isCursorDeferred) platform::encodeCursor(cursorRequest(), s.shadow, s.pending);
    // A frame that changed nothing sends nothing.
    if (!s.pending.empty() && s.sink) s.sink(platform::wrapFrame(s.format, s.pending));
    s.pending.clear();
}

// Redraws from the shadow without asking the windows. Inside an open frame the output waits and
// leaves with that frame.
void repaintScreen() {
    auto& s = screenOutput;
    beginFrame();
    platform::encodeRepaint(s.format, s.shadow, s.pending);
    endFrame();
}

}  // namespace tram::screen
