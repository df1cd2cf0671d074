/*
 * Runs a full-width text editor that keeps control until the user leaves it. notepad splits the
 * block's bytes into lines, then repeats drawText, waitEvent and handleKey until handleKey returns
 * false. Typing happens in an editLine field over the cursor's row, and the key that ends the
 * field goes back through handleKey. Changes to the text pass through commit, which updates the
 * heap block before the lines so that the two agree. The helpers share notepadState, which
 * resetNotepad clears at the start and at the end.
 */
#include "screen/notepad.h"

#include <algorithm>
#include <cstring>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/colour_roles.h"
#include "screen/help_topics.h"
#include "screen/keyboard.h"
#include "screen/line_editor.h"
#include "screen/screen_output.h"

namespace tram::screen {

namespace keys = platform::key_codes;

NotepadState notepadState;

void resetNotepad() {
    // Must come before the state is cleared, which would lose the only pointer kept here to the
    // window.
    if (notepadState.window != nullptr) destroyWindow(notepadState.window);
    notepadState = {};
}
TRAM_REGISTER_RESET(100, resetNotepad);

namespace {

constexpr std::string_view kModule = "notepad";
constexpr std::uint8_t kSectionMark = 21;
constexpr char kLeftTitleMark = '\xB5';
constexpr char kRightTitleMark = '\xC6';

// Keys that end a line's editing and then act as they do outside it.
constexpr int kLineExitKeys[] = {keys::Up,       keys::Down,    keys::PgUp,   keys::PgDn,
                                 keys::CtrlHome, keys::CtrlEnd, keys::Return, keys::CtrlReturn,
                                 keys::CtrlY,    keys::F10};

// Says which keys open the line field. A key that is neither listed here nor handled by handleKey
// only beeps.
bool isEditingKey(int key) {
    if (key >= 32 && key <= 126) return true;
    switch (key) {
        case keys::Backspace:
        case keys::Del:
        case keys::Left:
        case keys::Right:
        case keys::Home:
        case keys::End:
        case keys::CtrlLeft:
        case keys::CtrlRight:
        case keys::CtrlA:
        case keys::CtrlF:
        case keys::CtrlT:
        case keys::CtrlU:
            return true;
        default:
            return false;
    }
}

// The frame takes two of the window's rows: a height of 11 leaves 9 for text.
int textRows() {
    return std::max(1, notepadState.height - 2);
}

// Stays at 0 or above because notepadLines makes at least one line and deleteCursorLine refuses to
// remove the last one. The clamp in keepCursorShown relies on this.
int lastLine() {
    return static_cast<int>(notepadState.lines.size()) - 1;
}

void keepCursorShown() {
    NotepadState& n = notepadState;
    n.cursorLine = std::clamp(n.cursorLine, 0, lastLine());
    if (n.cursorLine < n.firstShown) n.firstShown = n.cursorLine;
    if (n.cursorLine >= n.firstShown + textRows()) n.firstShown = n.cursorLine - textRows() + 1;
    // A page up near the top can take firstShown below zero, as moveBy shifts it by a full page.
    n.firstShown = std::max(n.firstShown, 0);
}

// The remembered column itself is not cut. Column 40 shows as 10 on a line of 10 characters and is
// 40 again on a longer line.
int shownColumn() {
    const auto& line = notepadState.lines[static_cast<std::size_t>(notepadState.cursorLine)];
    return std::min(notepadState.column, static_cast<int>(line.size()));
}

void drawText() {
    NotepadState& n = notepadState;
    for (int r = 0; r < textRows(); ++r) {
        const int line = n.firstShown + r;
        setCursor(n.window, r + 1, 1);
        // Blanks the row first, or a shorter line would leave the tail of the longer one drawn
        // there before.
        printWindow(n.window, "%*s", static_cast<int>(kNotepadLineWidth + 1), "");
        setCursor(n.window, r + 1, 1);
        if (line <= lastLine())
            writeRaw(n.window, n.lines[static_cast<std::size_t>(line)]);
        else if (line == lastLine() + 1)
            putRawChar(n.window, kSectionMark);
    }
    setCursor(n.window, n.cursorLine - n.firstShown + 1, shownColumn() + 1);
    refreshWindow(n.window);
}

// The zero is part of the string's size, so the result has exactly notepadTextSize bytes: "ab" and
// an empty line make 3 + 1 + 1 = 5.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    text.push_back('\0');
    return text;
}

// Makes `next` the text: the block grows (or shrinks) to it first, so a failure reports
// `failure` and changes nothing.
bool commit(std::vector<std::string> next, const char* failure) {
    NotepadState& n = notepadState;
    const std::uint32_t size = notepadTextSize(next);
    // Both ways to fail are tested before any byte or line changes. The limit also keeps the
    // length within the 16 bits that notepad returns.
    if (size > kNotepadTextLimit || !store::resizeBlock(n.block, size)) {
        reportError(failure);
        return false;
    }
    const std::string text = joined(next);
    // The address is taken after the resize, because resizing may move the block.
    std::memcpy(store::blockAddress(n.block), text.data(), text.size());
    n.lines = std::move(next);
    return true;
}

void insertLineAt(int index, int cursorAfter) {
    std::vector<std::string> next = notepadState.lines;
    next.insert(next.begin() + index, std::string());
    // When the commit fails the cursor must stay, as the line it would go to was never made.
    if (!commit(std::move(next), "Out of memory")) return;
    notepadState.cursorLine = cursorAfter;
    keepCursorShown();
}

void deleteCursorLine() {
    NotepadState& n = notepadState;
    // The last line cannot be deleted, so the text keeps at least one. It also means the cursor's
    // index is still valid after the erase and then names the line that moved up.
    if (n.cursorLine >= lastLine()) {
        beep();
        return;
    }
    std::vector<std::string> next = n.lines;
    next.erase(next.begin() + n.cursorLine);
    commit(std::move(next), "Out of memory");
}

// The line is edited in a field that starts with `key`; the key that ended the field comes
// back (0 for Escape, which keeps the line as it was).
int editCursorLine(int key) {
    NotepadState& n = notepadState;
    // Puts the key back at the front of the queue, so the field reads it before any input already
    // waiting.
    keyboard.keys.push_front({key, keyboard.modifiers});
    // The field works on a copy, so Escape only has to drop it.
    std::string text = n.lines[static_cast<std::size_t>(n.cursorLine)];
    int cursor = shownColumn();
    const FieldSpot spot{n.window, n.cursorLine - n.firstShown + 1, 1, false, kLineExitKeys};
    const int ended = editLine(spot, text, 0, static_cast<int>(kNotepadLineWidth),
                               CharClass::Printable, false, cursor);
    if (ended == 0) return 0;
    n.column = cursor;
    // An unchanged line skips the commit. If a commit fails, the line keeps its old text, but the
    // ending key is still returned and carried out.
    if (text != n.lines[static_cast<std::size_t>(n.cursorLine)]) {
        std::vector<std::string> next = n.lines;
        next[static_cast<std::size_t>(n.cursorLine)] = text;
        commit(std::move(next), "Not enough memory");
    }
    return ended;
}

void moveBy(int lines, bool toEndWhenShort) {
    NotepadState& n = notepadState;
    const int target = n.cursorLine + lines;
    if (target < 0 || target > lastLine()) {
        n.cursorLine = toEndWhenShort ? (lines < 0 ? 0 : lastLine()) : n.cursorLine;
    } else {
        n.cursorLine = target;
        if (toEndWhenShort) n.firstShown += lines;  // a page keeps the cursor's row
    }
    keepCursorShown();
}

// False when the key leaves the notepad.
bool handleKey(int key) {
    NotepadState& n = notepadState;
    // One row less than the text area, so a page leaves one line of the old view in sight.
    const int page = std::max(1, n.height - 3);
    switch (key) {
        case keys::F10:
        case keys::AltX:
        case keys::Quit:
            return false;
        case keys::Up:
            moveBy(-1, false);
            break;
        case keys::Down:
            moveBy(1, false);
            break;
        case keys::PgUp:
            moveBy(-page, true);
            break;
        case keys::PgDn:
            moveBy(page, true);
            break;
        case keys::CtrlHome:
            n.cursorLine = 0;
            keepCursorShown();
            break;
        case keys::CtrlEnd:
            n.cursorLine = lastLine();
            keepCursorShown();
            break;
        case keys::Return:
            // Return opens an empty line below and does not split the current one; Ctrl-Return
            // opens it above, at the cursor's own index.
            insertLineAt(n.cursorLine + 1, n.cursorLine + 1);
            break;
        case keys::CtrlReturn:
            insertLineAt(n.cursorLine, n.cursorLine);
            break;
        case keys::CtrlY:
            deleteCursorLine();
            break;
        default:
            if (!isEditingKey(key)) {
                beep();
                break;
            }
            const int ended = editCursorLine(key);
            // The keys in kLineExitKeys each have a case above, so they act here without opening
            // another field. F10 typed inside a line therefore also leaves the notepad.
            if (ended != 0) return handleKey(ended);
            break;
    }
    return true;
}

bool openWindow(int topRow, std::string_view title) {
    NotepadState& n = notepadState;
    n.window = createWindow(n.height, screenOutput.columns, topRow, 0);
    if (n.window == nullptr) return false;
    const RoleColours colours = roleColours(ColourUse::ViewsWindows);
    setWindowColours(n.window, colours.normal, colours.background);
    // Scrolling is switched off because drawText places each row itself.
    n.window->flags = static_cast<std::uint8_t>(n.window->flags & ~kWindowScroll);
    clearWindow(n.window);
    frameWindow(n.window, 'd', 0);
    printAt(n.window, 0, 2, "%cNOTEPAD: %.*s%c", kLeftTitleMark, static_cast<int>(title.size()),
            title.data(), kRightTitleMark);
    constexpr std::string_view kLeave = "\xB5Press F10 to exit\xC6";
    printAt(n.window, n.height - 1, (screenOutput.columns - static_cast<int>(kLeave.size())) / 2,
            "%.*s", static_cast<int>(kLeave.size()), kLeave.data());
    return true;
}

}  // namespace

std::vector<std::string> notepadLines(std::span<const std::uint8_t> text) {
    std::size_t size = text.size();
    if (size > 0 && text[size - 1] == 0) --size;
    // Only one line feed is dropped, the one that ends the last line, so a blank line at the end
    // of the text survives.
    if (size > 0 && text[size - 1] == '\n') --size;
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i] == 0 ? ' ' : static_cast<char>(text[i]);
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        // Splits only when another character follows: 160 characters become lines of 77, 77 and 6,
        // while exactly 77 leave no empty line behind.
        if (lines.back().size() == kNotepadLineWidth) lines.emplace_back();
        lines.back().push_back(c);
    }
    return lines;
}

// Counts in 32 bits so that commit can see a size above 65,535 before it is narrowed.
std::uint32_t notepadTextSize(const std::vector<std::string>& lines) {
    std::uint32_t size = 1;
    for (const std::string& line : lines) size += static_cast<std::uint32_t>(line.size()) + 1;
    return size;
}

std::uint16_t notepad(store::Handle block, std::uint16_t length, int topRow, int height,
                      std::string_view title) {
    resetNotepad();
    NotepadState& n = notepadState;
    const auto* bytes = static_cast<const std::uint8_t*>(store::blockAddress(block));
    if (bytes == nullptr) return length;
    n.block = block;
    n.height = height;
    // The lines are copies, so the commit below may resize or move the block the bytes came from.
    std::vector<std::string> lines = notepadLines({bytes, length});
    // Opening writes the text back in its clean form (split lines, no zeros inside).
    if (!commit(std::move(lines), "Not enough memory")) return length;
    if (!openWindow(topRow, title)) {
        internalError("Out of window memory", kModule, __LINE__);
        // The commit has already rewritten the block, so the length returned is that of the
        // rewritten text.
        return static_cast<std::uint16_t>(notepadTextSize(n.lines));
    }
    const ScopedHelpTopic topic(kTopicNotepad);
    pushEventMask();
    setEventMask(kEventKey);
    showCursor();
    for (;;) {
        drawText();
        if (!handleKey(waitEvent())) break;
    }
    hideCursor();
    popEventMask();
    // Must be taken before resetNotepad, which empties n.lines.
    const auto newLength = static_cast<std::uint16_t>(notepadTextSize(n.lines));
    resetNotepad();
    redrawScreen();
    return newLength;
}

}  // namespace tram::screen
