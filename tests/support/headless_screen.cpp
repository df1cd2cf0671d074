/*
 * Emulates a terminal in memory: bytes go in, and cells, cursor position and counters come out.
 * The frame sink counts each write and hands its bytes to feedHeadlessTerminal, which takes them
 * off one character or control sequence at a time; sequences go to applyCsi and characters to
 * putCharacter. They share the file-level `terminal`, with the colour state kept beside it in
 * `rendition` and the character REP may repeat in `lastCharacter`. attachHeadlessTerminal resets
 * the three together and installs the sink, so it has to run before the screen layer writes. Input
 * that is not understood is noted as a problem rather than stopping the run, and ScreenTest
 * reports the problems at teardown.
 */
#include "support/headless_screen.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "platform/cp437.h"
#include "screen/window.h"

namespace tram::test {

namespace {

HeadlessTerminal terminal;

// Index: ANSI colour number 0-7; value: PC colour (the same swap both ways).
constexpr std::array<std::uint8_t, 8> kPcColourOf = {0, 4, 2, 6, 1, 5, 3, 7};

// The SGR state has to be kept apart from the attribute byte, because bold and bright both end up
// in bit 0x08: after "1;91", code 22 drops the bold but the colour stays bright.
struct Rendition {
    int foreground = 7;  // PC colour 0-7
    int background = 0;
    bool isBold = false;    // SGR 1
    bool isBright = false;  // a foreground of 90-97
    bool isBlinking = false;
    bool isUnderlined = false;
    bool isReversed = false;
    bool isConcealed = false;
};
Rendition rendition;

// Packs the state into one PC attribute byte. In colour, "1;33;44" gives foreground kPcColourOf[3]
// = 6, background kPcColourOf[4] = 1 and the intensity bit, so 0x10 | 0x08 | 6 = 0x1E.
std::uint8_t attributeOf(const Rendition& r) {
    int f = r.foreground;
    int b = r.background;
    if (terminal.isMonochrome) {
        // In monochrome the colours are ignored and the flags choose the attribute. The order
        // decides combinations: reversed wins over underlined (0x70), and underlined wins over
        // concealed (0x01).
        f = r.isReversed ? 0 : r.isUnderlined ? 1 : r.isConcealed ? 0 : 7;
        b = r.isReversed ? 7 : 0;
    }
    const bool isIntense = r.isBold || r.isBright;
    return static_cast<std::uint8_t>((r.isBlinking ? 0x80 : 0) | (b << 4) | (isIntense ? 0x08 : 0) |
                                     f);
}

void problem(std::string what) {
    terminal.problems.push_back(std::move(what));
}

// Legend: SGR on code, off code, the flag both set.
const std::tuple<int, int, bool Rendition::*> kSgrFlags[] = {
    {1, 22, &Rendition::isBold},      {4, 24, &Rendition::isUnderlined},
    {5, 25, &Rendition::isBlinking},  {7, 27, &Rendition::isReversed},
    {8, 28, &Rendition::isConcealed},
};

// Returns false for a code outside the table, which tells applySgr to go on to the colour ranges.
bool applySgrFlag(int p) {
    for (const auto& [on, off, flag] : kSgrFlags) {
        if (p != on && p != off) continue;
        rendition.*flag = p == on;
        return true;
    }
    return false;
}

void applySgr(const std::vector<int>& params) {
    for (int p : params) {
        if (p == 0) {
            rendition = {};
        } else if (applySgrFlag(p)) {
        } else if (p >= 30 && p <= 37) {
            // Selecting a normal colour clears isBright but leaves isBold, so "1;31" is still
            // intense while "91;31" is not.
            rendition.foreground = kPcColourOf[static_cast<std::size_t>(p - 30)];
            rendition.isBright = false;
        } else if (p >= 90 && p <= 97) {
            rendition.foreground = kPcColourOf[static_cast<std::size_t>(p - 90)];
            rendition.isBright = true;
        } else if (p >= 40 && p <= 47) {
            rendition.background = kPcColourOf[static_cast<std::size_t>(p - 40)];
        } else {
            problem("SGR " + std::to_string(p));
        }
    }
    // The byte is worked out once, after the whole list, so cells never see a half-applied
    // sequence.
    terminal.attribute = attributeOf(rendition);
}

// REP repeats the character written just before it; any other sequence in between makes it
// a fault of the writer here, since terminals disagree about what it then repeats.
std::optional<std::uint8_t> lastCharacter;

void putCell(std::uint8_t character);

// Writes through putCell, so repeats stop at the last column like ordinary characters do.
void repeatLastCharacter(int count) {
    if (!lastCharacter) {
        problem("REP with no character just before it");
        return;
    }
    for (int i = 0; i < count; ++i) putCell(*lastCharacter);
}

// The body must not be empty, since its last byte is taken as the final one; feedOne always
// includes that byte. "2 q" splits into final 'q', a space intermediate and the parameter 2.
void applyCsi(std::string_view body) {
    // body: parameter bytes, intermediates, final byte
    const char final = body.back();
    std::string_view inner = body.substr(0, body.size() - 1);
    const bool isPrivate = !inner.empty() && inner.front() == '?';
    if (isPrivate) inner.remove_prefix(1);
    const bool hasSpace = !inner.empty() && inner.back() == ' ';
    if (hasSpace) inner.remove_suffix(1);
    std::vector<int> params;
    // -1 means no digit seen yet, which keeps an empty list apart from an omitted parameter: ""
    // gives no parameters, ";5" gives 0 and 5, and "5;" gives 5 and 0.
    int value = -1;
    for (char c : inner) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (c == ';') {
            params.push_back(value < 0 ? 0 : value);
            value = -1;
        } else {
            problem("CSI byte " + std::string(1, c));
            return;
        }
    }
    if (value >= 0 || !params.empty()) params.push_back(value < 0 ? 0 : value);
    // A parameter that is absent or 0 takes the default, so "H", "0;0H" and "1;1H" all go to the
    // top left corner.
    auto param = [&params](std::size_t i, int otherwise) {
        return i < params.size() && params[i] > 0 ? params[i] : otherwise;
    };

    if (isPrivate && (final == 'h' || final == 'l')) {
        const int mode = param(0, 0);
        if (mode == 25)
            terminal.isCursorVisible = final == 'h';
        else if (mode != 2026)
            problem("private mode " + std::to_string(mode));
    } else if (hasSpace && final == 'q') {
        terminal.cursorShape = param(0, 0);
    } else if (final == 'H') {
        // Positions arrive counted from 1 and are stored from 0: "5;10H" gives row 4, column 9.
        // The clamp keeps the index used by putCell inside the cell array.
        terminal.row = std::clamp(param(0, 1) - 1, 0, platform::kScreenRows - 1);
        terminal.column = std::clamp(param(1, 1) - 1, 0, platform::kScreenColumns - 1);
    } else if (final == 'm') {
        applySgr(params.empty() ? std::vector<int>{0} : params);
    } else if (final == 'b' && !isPrivate && !hasSpace) {
        repeatLastCharacter(param(0, 1));
    } else if (final == 'J' && param(0, 0) == 2) {
        // The cleared cells take the current attribute, not the default one, and the cursor stays
        // where it is.
        terminal.cells.fill(platform::Cell{' ', terminal.attribute});
    } else {
        problem("CSI " + std::string(body));
    }
}

// Relies on row and column already being in range, which the clamp in applyCsi and the limit on
// the advance below ensure.
void putCell(std::uint8_t character) {
    terminal.cells[static_cast<std::size_t>(terminal.row * platform::kScreenColumns +
                                            terminal.column)] = {character, terminal.attribute};
    // Autowrap is off: the last column is overwritten by what follows.
    terminal.column = std::min(terminal.column + 1, platform::kScreenColumns - 1);
}

// A character without a code page 437 equivalent writes no cell and does not move the cursor, so
// the rest of that row lands one column further left.
void putCharacter(char32_t scalar) {
    const std::optional<std::uint8_t> character = platform::unicodeToCp437(scalar);
    if (!character) {
        problem("character U+" + std::to_string(static_cast<unsigned>(scalar)));
        return;
    }
    putCell(*character);
    lastCharacter = *character;
}

// Returns the bytes used, 0 when the sequence is cut short.
std::size_t feedOne(std::string_view bytes) {
    // Needs at least one byte. Each path returns at least 1, which is what lets the loop in
    // feedHeadlessTerminal end.
    const auto byte = static_cast<unsigned char>(bytes[0]);
    if (byte == 0x1b) {
        if (bytes.size() < 2 || bytes[1] != '[') {
            problem("ESC not followed by [");
            return 1;
        }
        // The search starts after the '[', which itself lies in the range of final bytes.
        for (std::size_t i = 2; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x40 && c <= 0x7E) {
                // Only REP gets to see the remembered character. It is forgotten again afterwards,
                // so a second REP directly after the first is a problem too.
                const std::optional<std::uint8_t> before = lastCharacter;
                lastCharacter.reset();
                if (c == 'b') lastCharacter = before;
                applyCsi(bytes.substr(2, i - 1));
                lastCharacter.reset();
                return i + 1;
            }
        }
        problem("unterminated CSI");
        return bytes.size();
    }
    if (byte == 0x07) {
        ++terminal.bells;
        return 1;
    }
    if (byte < 0x20 || byte == 0x7F) {
        problem("control byte " + std::to_string(byte));
        return 1;
    }
    const std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    if (length > bytes.size()) {
        problem("cut UTF-8");
        return bytes.size();
    }
    // The mask strips the length bits from the lead byte. For E2 96 88 the length is 3 and the
    // mask 0x0F, leaving 2; adding six bits from each following byte gives 0x2588.
    char32_t scalar = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        scalar = (scalar << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    putCharacter(scalar);
    return length;
}

// The counters and lastFrame change here and not in feedHeadlessTerminal, so bytes a test feeds
// directly are not counted as a frame.
void sink(std::string_view bytes) {
    ++terminal.frames;
    terminal.bytes += bytes.size();
    terminal.lastFrame = std::string(bytes);
    feedHeadlessTerminal(bytes);
}

}  // namespace

HeadlessTerminal& headlessTerminal() {
    return terminal;
}

void feedHeadlessTerminal(std::string_view bytes) {
    while (!bytes.empty()) bytes.remove_prefix(feedOne(bytes));
}

void attachHeadlessTerminal(bool isMonochrome) {
    terminal = {};
    rendition = {};
    lastCharacter.reset();
    // Set after the reset, which would otherwise put it back to false.
    terminal.isMonochrome = isMonochrome;
    screen::setFrameSink(sink);
}

screen::Window* startHeadlessScreen(const screen::TermChoice& choice) {
    // The sink has to be in place before the screen layer starts, so that anything written during
    // the start is received.
    attachHeadlessTerminal(!choice.isColour);
    return screen::initScreenWith(choice);
}

// Returns one raw code page 437 byte per cell, trailing blanks included, so the length is always
// the screen width.
std::string screenRowText(int row) {
    std::string text;
    for (int column = 0; column < platform::kScreenColumns; ++column)
        text += static_cast<char>(screenCharacter(row, column));
    return text;
}

std::string screenRowUtf8(int row) {
    std::string text;
    for (int column = 0; column < platform::kScreenColumns; ++column)
        platform::appendCp437AsUtf8(text, screenCharacter(row, column));
    return text;
}

std::string screenText() {
    std::string text;
    for (int row = 0; row < platform::kScreenRows; ++row) text += screenRowText(row) + '\n';
    return text;
}

// Row and column count from 0 and are not checked, so callers must stay within the screen.
std::uint8_t screenCharacter(int row, int column) {
    return terminal.cells[static_cast<std::size_t>(row * platform::kScreenColumns + column)]
        .character;
}

std::uint8_t screenAttribute(int row, int column) {
    return terminal.cells[static_cast<std::size_t>(row * platform::kScreenColumns + column)]
        .attribute;
}

void ScreenTest::SetUp() {
    StateTest::SetUp();
    // With REP, as on the terminals most users have: every picture test checks it too.
    screen::TermChoice choice;
    choice.repeats = platform::RepeatSupport::Any;
    ASSERT_NE(startHeadlessScreen(choice), nullptr);
}

void ScreenTest::TearDown() {
    // Problems become failures even when the test body passed.
    for (const std::string& p : terminal.problems) ADD_FAILURE() << "terminal: " << p;
    screen::setFrameSink(nullptr);
    StateTest::TearDown();
}

}  // namespace tram::test
