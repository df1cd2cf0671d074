/*
 * Runs modal dialog boxes: draws a centred window of fields, option lists, check boxes and
 * buttons, lets the user edit them, and returns kDialogAccepted or 0. Opening ties the caller's
 * variables, in order, to the editable items; then a loop lets one item at a time read input until
 * a key or click leaves it, and that key or click picks the next item or ends the dialog. Edits go
 * straight into the caller's variables, and cancelling does not put old values back. The innermost
 * dialog is kept in shared state, set before input is read and restored afterwards, so a callback
 * can run another dialog or ask for a redraw.
 */
#include "screen/dialog.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/colour_roles.h"
#include "screen/events.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen_output.h"
#include "screen/sound.h"

namespace tram::screen {

namespace keys = platform::key_codes;

namespace {

constexpr std::string_view kModule = "dialog";
constexpr std::string_view kDialogHint =
    "DIALOG BOX: Press <Return> only when done with entire dialog box.";
constexpr std::uint8_t kTitleLeft = 181;   // ╡
constexpr std::uint8_t kTitleRight = 198;  // ╞
// Passed to an editor to say that nothing waits for it, so it must read input itself. The other
// pending values are -1, a mouse click still to be handled, and the letter of an Alt key that
// chose the item.
constexpr int kNoKeyYet = 1;               // the pending key before any key

constexpr int kNumberExits[] = {keys::Return, keys::Tab,  keys::ShiftTab, keys::Up,
                                keys::Down,   keys::Left, keys::Right};
// Left and Right are not listed, so unlike in the number and pitch fields they are not exit keys
// for text and time fields.
constexpr int kTextExits[] = {keys::Return, keys::Tab, keys::ShiftTab, keys::Up, keys::Down};

// Everything one open dialog needs, living on the stack of runBox. The box, the variables behind
// the values and the button row belong to the caller; only the window and the two standard buttons
// are made for this record.
struct RunningDialog {
    const DialogBox* box = nullptr;
    Window* window = nullptr;
    std::vector<DialogValue> values;  // per item; unused for kinds 6 and 7
    DialogCallback callback = nullptr;
    std::array<Button, 2> standard{};
    // The buttons of the dialog's button row; empty until openDialog has made their windows.
    std::span<Button> own{};
    RoleColours colours{};
};

struct DialogState {
    RunningDialog* running = nullptr;  // the innermost dialog being run
    PitchFieldHooks pitchHooks{};
};
DialogState dialogState;
// Also drops the pitch hooks, so they have to be installed again after a reset.
void resetDialogs() {
    dialogState = {};
}
TRAM_REGISTER_RESET(100, resetDialogs);

int upper(int c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}
// Editable items are the ones that can hold the focus and that use up one of the caller's values;
// takeValues and stepItem both rely on this same test.
bool isEditable(const DialogItem& item) {
    return item.kind != kStaticText && item.kind != kButtonRow;
}
int firstLetter(const DialogItem& item) {
    return item.label.empty() ? 0 : static_cast<unsigned char>(item.label[0]);
}

// Title and options of an option list, up to the first empty string.
std::vector<std::string_view> listParts(std::string_view label) {
    // An example: "Sync", "Internal" and "MIDI", each ended by a zero byte, give three parts, the
    // title first. Since the loop stops at an empty part, every option has a first character to
    // compare with a typed letter.
    std::vector<std::string_view> parts;
    while (!label.empty()) {
        auto end = label.find('\0');
        std::string_view part = label.substr(0, end);
        if (part.empty()) break;
        parts.push_back(part);
        if (end == std::string_view::npos) break;
        label.remove_prefix(end + 1);
    }
    // Callers read parts[0] without a check, so an empty label still yields one empty title, which
    // makes the option count 0.
    if (parts.empty()) parts.push_back({});
    return parts;
}

// Options are 4 wider than their text because of the "( ) " mark before them: a title of 4
// characters and a longest option of 8 give max(4, 8 + 4) = 12.
int listWidth(const std::vector<std::string_view>& parts) {
    int w = static_cast<int>(parts[0].size());
    for (std::size_t i = 1; i < parts.size(); ++i)
        w = std::max(w, static_cast<int>(parts[i].size()) + 4);
    return w;
}
int optionCount(const DialogItem& item) {
    return static_cast<int>(listParts(item.label).size()) - 1;
}

// These widths must agree with the formats in drawValue, as drawItem fits the frame to them. A
// signed 16-bit value needs up to 6 characters ("-32768"), an unsigned one up to 5 ("65535").
int fieldWidth(const DialogItem& item) {
    switch (item.kind) {
        case kTimeItem:
            return 12;
        case kSignedItem:
            return 6;
        case kPitchItem:
            return 3;
        case kUnsignedItem:
            return 5;
        case kTextItem:
            return std::max<int>(item.second, 1);
        default:
            return 0;
    }
}
// The extra 1 leaves a cell between label and value for the left edge of the field's frame. A
// label of 5 characters at column 5 puts the edge at column 10 and the value at column 11.
int valueColumn(const DialogItem& item) {
    return item.column + static_cast<int>(item.label.size()) + 1;
}

// Null both when the caller passed a null pointer and when the variable's type does not fit the
// item's kind, so callers must test the result before using it.
template <typename T>
T* valueOf(RunningDialog& rd, int index) {
    auto* p = std::get_if<T*>(&rd.values[static_cast<std::size_t>(index)]);
    return p ? *p : nullptr;
}

void writeAt(Window* w, int row, int column, std::string_view text) {
    // Nothing is written when setCursor turns the position down.
    if (setCursor(w, row, column)) writeRaw(w, text);
}

// Code page 437's single and double line pieces, 179-218: a static text made of
// them joins field boxes and has no letter to highlight.
bool isLinePiece(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 179 && u <= 218;
}

// A label in the window's colours with its first character highlighted.
void writeLabel(RunningDialog& rd, int row, int column, std::string_view text) {
    writeAt(rd.window, row, column, text);
    if (!text.empty() && !isLinePiece(text[0]))
        recolourArea(rd.window, row, column, row, column, rd.colours.highlighted,
                     rd.colours.background);
}

// Without a name hook the key is shown as a plain decimal number.
std::string pitchText(int key) {
    if (dialogState.pitchHooks.name) return dialogState.pitchHooks.name(key);
    return std::to_string(key);
}

void drawOptionMarks(RunningDialog& rd, const DialogItem& item, int chosen) {
    for (int i = 0; i < optionCount(item); ++i)
        writeAt(rd.window, item.row + 1 + i, item.column, i == chosen ? "(*) " : "( ) ");
}

void drawOptionList(RunningDialog& rd, const DialogItem& item, int chosen) {
    auto parts = listParts(item.label);
    const int n = static_cast<int>(parts.size()) - 1;
    // The title sits on the frame's top line. With the item at row 5, column 10, two options and a
    // list width of 12, the frame covers rows 5 to 8 and columns 9 to 24, the options stand on
    // rows 6 and 7, and their text starts at column 14, after the marks.
    drawFrame(rd.window, item.row, item.row + n + 1, item.column - 1,
              item.column + listWidth(parts) + 2, 's', 0);
    writeLabel(rd, item.row, item.column + 1, parts[0]);
    for (int i = 0; i < n; ++i) writeLabel(rd, item.row + 1 + i, item.column + 4, parts[1 + i]);
    drawOptionMarks(rd, item, chosen);
}

// Redraws only the part of an item that changes with its variable. Values are padded to the full
// field width, so a shorter value wipes out what a longer one left behind.
void drawValue(RunningDialog& rd, int index) {
    const DialogItem& item = rd.box->items[static_cast<std::size_t>(index)];
    Window* w = rd.window;
    const int column = valueColumn(item);
    char text[kLineWorkArea + 1];
    switch (item.kind) {
        case kOptionList:
            if (auto* v = valueOf<std::int16_t>(rd, index)) drawOptionMarks(rd, item, *v);
            return;
        case kCheckBox:
            if (auto* v = valueOf<std::int16_t>(rd, index))
                writeAt(w, item.row, item.column + 1, *v ? "X" : " ");
            return;
        case kTimeItem:
            if (auto* v = valueOf<std::uint32_t>(rd, index))
                std::snprintf(text, sizeof text, "%-12.12s", formatFieldTime(*v).c_str());
            break;
        case kSignedItem:
            if (auto* v = valueOf<std::int16_t>(rd, index))
                std::snprintf(text, sizeof text, "%-6d", *v);
            break;
        case kPitchItem:
            if (auto* v = valueOf<std::int16_t>(rd, index))
                std::snprintf(text, sizeof text, "%-3.3s", pitchText(*v).c_str());
            break;
        case kUnsignedItem:
            if (auto* v = valueOf<std::uint16_t>(rd, index))
                std::snprintf(text, sizeof text, "%-5u", *v);
            break;
        case kTextItem:
            // The same number serves as minimum width and as precision, so the text is both padded
            // and cut to fit inside the frame.
            if (auto* v = valueOf<std::string>(rd, index))
                std::snprintf(text, sizeof text, "%-*.*s", fieldWidth(item), fieldWidth(item),
                              v->c_str());
            break;
        default:
            return;
    }
    writeAt(w, item.row, column, text);
}

void drawItem(RunningDialog& rd, int index) {
    const DialogItem& item = rd.box->items[static_cast<std::size_t>(index)];
    switch (item.kind) {
        case kOptionList: {
            auto* v = valueOf<std::int16_t>(rd, index);
            drawOptionList(rd, item, v ? *v : 0);
            return;
        }
        case kCheckBox:
            writeAt(rd.window, item.row, item.column, "[ ] ");
            writeLabel(rd, item.row, item.column + 4, item.label);
            break;
        case kStaticText:
            writeLabel(rd, item.row, item.column, item.label);
            return;
        // The row's buttons are windows of their own, made by openDialog through createButtons.
        case kButtonRow:
            return;
        default: {
            writeLabel(rd, item.row, item.column, item.label);
            // The frame takes the rows above and below the value, so a field item needs both free
            // or shared with a neighbour's frame. It is drawn before the value, which goes inside
            // it.
            const int left = valueColumn(item) - 1;
            drawFrame(rd.window, item.row - 1, item.row + 1, left, left + 1 + fieldWidth(item), 's',
                      0);
            break;
        }
    }
    drawValue(rd, index);
}

// Keeps every option list's index among its options, so its mark is always shown.
void clampOptionLists(RunningDialog& rd) {
    for (std::size_t i = 0; i < rd.box->items.size(); ++i) {
        if (rd.box->items[i].kind != kOptionList) continue;
        // The inner max keeps the upper limit at 0 for a list without options; std::clamp must not
        // be given an upper limit below its lower one. The corrected index is stored in the
        // caller's variable.
        if (auto* v = valueOf<std::int16_t>(rd, static_cast<int>(i)))
            *v = static_cast<std::int16_t>(
                std::clamp<int>(*v, 0, std::max(optionCount(rd.box->items[i]) - 1, 0)));
    }
}

// Shows all pending drawing before blocking. It finds the window through dialogState.running, so
// it works only while runBox has a dialog installed there.
int waitKeyOrClick() {
    refreshWindow(dialogState.running->window);
    return waitEvent();
}

// Option list editor: Home/End/Up/Down move the choice; letters pick; a click on
// an option picks it.
int editOptionList(RunningDialog& rd, int index, int pending) {
    const DialogItem& item = rd.box->items[static_cast<std::size_t>(index)];
    auto* value = valueOf<std::int16_t>(rd, index);
    auto parts = listParts(item.label);
    const int n = static_cast<int>(parts.size()) - 1;
    // Answering Tab makes the main loop move on to the next item, since there is nothing to choose
    // here.
    if (!value || n <= 0) return keys::Tab;
    int key = pending;
    for (;;) {
        setCursor(rd.window, item.row + 1 + *value, item.column + 1);
        // A click handed over by the main loop is handled at once; any other pending value,
        // including an Alt letter, is dropped and fresh input is read.
        if (key != -1) key = waitKeyOrClick();
        if (key == keys::Quit) return 0;
        if (key == -1) {
            const int row = mouseRowIn(rd.window, false);
            const int col = mouseColumnIn(rd.window, false);
            const bool inColumns = col >= item.column && col <= item.column + listWidth(parts);
            // A click elsewhere goes back to the main loop, which finds what was hit. A click on
            // the title row counts as inside but changes nothing; with the title on row 5, a click
            // on row 7 picks option 7 - 5 - 1 = 1.
            if (!inColumns || row < item.row || row > item.row + n) return -1;
            if (row > item.row) {
                *value = static_cast<std::int16_t>(row - item.row - 1);
                drawOptionMarks(rd, item, *value);
            }
            waitForMouseRelease();
            key = kNoKeyYet;
            continue;
        }
        int chosen = *value;
        if (key == keys::Home)
            chosen = 0;
        else if (key == keys::End)
            chosen = n - 1;
        else if (key == keys::Up) {
            // At the first option Up leaves the list and moves the focus to an item above; Down
            // does the same at the last option.
            if (chosen == 0) return key;
            --chosen;
        } else if (key == keys::Down) {
            if (chosen == n - 1) return key;
            ++chosen;
        } else if (key == keys::Escape) {
            return 0;
        } else if (key == keys::Tab || key == keys::Return || key == keys::ShiftTab ||
                   key == keys::Left || key == keys::Right || isAltLetter(key)) {
            // The choice already stands in the variable, so leaving needs no extra step.
            return key;
        } else if (key < 256 && std::isalnum(key)) {
            // The first option with that letter wins; when none has it, the choice stays as it
            // was. The test for key < 256 keeps extended key codes away from isalnum, which is
            // defined only for character values and EOF.
            for (int i = 0; i < n; ++i)
                if (upper(static_cast<unsigned char>(parts[1 + i][0])) == upper(key)) {
                    chosen = i;
                    break;
                }
        }
        *value = static_cast<std::int16_t>(chosen);
        drawOptionMarks(rd, item, chosen);
        key = kNoKeyYet;
    }
}

// The area is the 4 cells of "[ ] " plus the label: a label of 5 characters at column 10 reaches
// from column 10 to 18.
bool onCheckBox(const DialogItem& item, int row, int col) {
    return row == item.row && col >= item.column &&
           col <= item.column + 3 + static_cast<int>(item.label.size());
}

int editCheckBox(RunningDialog& rd, int index, int pending) {
    const DialogItem& item = rd.box->items[static_cast<std::size_t>(index)];
    auto* value = valueOf<std::int16_t>(rd, index);
    if (!value) return keys::Tab;
    auto show = [&] { writeAt(rd.window, item.row, item.column + 1, *value ? "X" : " "); };
    int key = pending;
    for (;;) {
        setCursor(rd.window, item.row, item.column + 1);
        // Input is read unless a click or the label's own first character is pending. So an Alt
        // letter that brings the focus here also toggles the box at once, without a second key
        // press.
        if (key != -1 && key != firstLetter(item)) key = waitKeyOrClick();
        if (key == keys::Quit || key == keys::Escape) return 0;
        if (key == -1) {
            if (!onCheckBox(item, mouseRowIn(rd.window, false), mouseColumnIn(rd.window, false)))
                return -1;
            *value = !*value;
            show();
            refreshWindow(rd.window);
            waitForMouseRelease();
        } else if (key == ' ' || upper(key) == upper(firstLetter(item)) ||
                   (isAltLetter(key) && altLetter(key) == upper(firstLetter(item)))) {
            *value = !*value;
            show();
        } else if (key == '+' || key == '-') {
            *value = key == '+';
            // Plus sets the box and minus clears it, whatever it held before.
            show();
        } else if (key == keys::Tab || key == keys::Return || key == keys::ShiftTab ||
                   key == keys::Up || key == keys::Down || key == keys::Left ||
                   key == keys::Right || isAltLetter(key)) {
            return key;
        }
        key = kNoKeyYet;
    }
}

// An edit hook takes over the whole job. Otherwise a line of text is edited and read by the parse
// hook, where a negative result means refused, or as a number from 0 to 127. The key changes only
// once the text is accepted; a refused text beeps and is replaced by the key's current name.
int editPitch(const FieldSpot& spot, std::int16_t& key, bool allowAnyOctave) {
    if (dialogState.pitchHooks.edit) return dialogState.pitchHooks.edit(spot, key, allowAnyOctave);
    std::string text = pitchText(key);
    for (;;) {
        int cursor = 0;
        const int ended = editLine(spot, text, 0, 3, CharClass::Printable, true, cursor);
        if (ended == 0) return 0;
        int parsed = -1;
        if (dialogState.pitchHooks.parse)
            parsed = dialogState.pitchHooks.parse(text);
        else if (auto n = numberInRange(text, 0, 127))
            parsed = static_cast<int>(*n);
        if (parsed >= 0) {
            key = static_cast<std::int16_t>(parsed);
            return ended;
        }
        beep();
        text = pitchText(key);
    }
}

int runEditor(RunningDialog& rd, int index, int pending) {
    const DialogItem& item = rd.box->items[static_cast<std::size_t>(index)];
    FieldSpot spot{rd.window, item.row, valueColumn(item), false, kTextExits};
    // Stays Tab when the item has no fitting variable, so the main loop passes on to the next
    // item.
    int key = keys::Tab;
    switch (item.kind) {
        case kOptionList:
            return editOptionList(rd, index, pending);
        case kCheckBox:
            return editCheckBox(rd, index, pending);
        default:
            break;
    }
    // A click only moved here: let it go before the field reads input, or the
    // held button would end the field again at once.
    if (pending == -1) waitForMouseRelease();
    switch (item.kind) {
        case kTimeItem:
            if (auto* v = valueOf<std::uint32_t>(rd, index)) key = editTime(spot, *v);
            break;
        case kSignedItem:
            spot.exitKeys = kNumberExits;
            if (auto* v = valueOf<std::int16_t>(rd, index))
                key = editNumber(spot, *v, item.first, item.second);
            break;
        case kUnsignedItem:
            spot.exitKeys = kNumberExits;
            // The casts turn negative limits into large ones: an upper limit of -1 becomes 65535.
            if (auto* v = valueOf<std::uint16_t>(rd, index))
                key = editUnsigned(spot, *v, static_cast<std::uint16_t>(item.first),
                                   static_cast<std::uint16_t>(item.second));
            break;
        case kPitchItem:
            spot.exitKeys = kNumberExits;
            if (auto* v = valueOf<std::int16_t>(rd, index))
                key = editPitch(spot, *v, item.first != 0);
            break;
        case kTextItem:
            if (auto* v = valueOf<std::string>(rd, index))
                key = editText(spot, *v, item.first, fieldWidth(item));
            break;
        default:
            return keys::Tab;
    }
    // Shows the variable in its standard form again, whatever was left in the field while typing.
    drawValue(rd, index);
    return key;
}

// The areas tested here must lie within those the list and check box editors accept. Otherwise an
// editor would hand the click straight back, and the loop would pass it to and fro. The title of
// an option list does not count as a hit.
int itemAt(const RunningDialog& rd, int row, int col) {
    for (std::size_t i = 0; i < rd.box->items.size(); ++i) {
        const DialogItem& item = rd.box->items[i];
        switch (item.kind) {
            case kOptionList: {
                auto parts = listParts(item.label);
                const int n = static_cast<int>(parts.size()) - 1;
                if (row > item.row && row <= item.row + n && col >= item.column &&
                    col <= item.column + listWidth(parts))
                    return static_cast<int>(i);
                break;
            }
            case kCheckBox:
                if (onCheckBox(item, row, col)) return static_cast<int>(i);
                break;
            case kTimeItem:
            case kSignedItem:
            case kPitchItem:
            case kUnsignedItem:
            case kTextItem:
                if (row == item.row && col >= item.column &&
                    col < valueColumn(item) + fieldWidth(item))
                    return static_cast<int>(i);
                break;
            default:
                break;
        }
    }
    return -1;
}

// Walks in steps of 1 or -1 and wraps at both ends; adding n before the second remainder keeps the
// index from going negative. With 5 items, one step back from 0 gives (-1 % 5 + 5) % 5 = 4.
// Starting from -1 with step 1 finds the first editable item, and -1 comes back when there is
// none.
int stepItem(std::span<const DialogItem> items, int current, int step) {
    const int n = static_cast<int>(items.size());
    for (int k = 1; k <= n; ++k) {
        const int i = ((current + step * k) % n + n) % n;
        if (isEditable(items[static_cast<std::size_t>(i)])) return i;
    }
    return current;
}

// Returns the dialog's result when the answer ends it, else -1.
int answerCallback(RunningDialog& rd, int key, int current) {
    // The callback answers 0 to cancel, 1 to accept and 3 to have the values redrawn after
    // changing them; on any other answer the dialog just goes on.
    const int answer = rd.callback(key, current);
    if (answer == 0) return 0;
    if (answer == 1) return kDialogAccepted;
    if (answer == 3) redrawDialogValues();
    return -1;
}

bool isOnAny(std::span<Button> buttons) {
    // Buttons whose window has not been made are passed over.
    for (auto& b : buttons)
        if (b.window && mouseInWindow(b.window, false)) return true;
    return false;
}

// What the main loop carries from one round to the next: whether to end, which item has the focus,
// and what its editor should handle first.
struct Step {
    int result = -1;  // 0 or 13 ends the dialog
    int current = 0;
    int pending = kNoKeyYet;
};

// Deals with a click that the current editor did not want. The standard buttons come first, then
// the dialog's own, then the items; a click that hits none of these is waited out so that it is
// not read again.
Step handleMouse(RunningDialog& rd, Step s) {
    if (isOnAny(rd.standard)) {
        const int k = trackButtons(rd.standard);
        if (k == kCancelCode) s.result = 0;
        if (k == kOkayCode) s.result = kDialogAccepted;
        return s;
    }
    if (rd.callback && isOnAny(rd.own)) {
        const int k = trackButtons(rd.own);
        // trackButtons gives 0 when the mouse was let go away from the buttons; then the dialog
        // goes on unchanged.
        if (k != 0) s.result = answerCallback(rd, k, s.current);
        return s;
    }
    if (mouseInWindow(rd.window, false)) {
        const int i = itemAt(rd, mouseRowIn(rd.window, false), mouseColumnIn(rd.window, false));
        if (i >= 0) {
            // The click is passed on as pending rather than used up, so an option list or check
            // box acts on it as well as getting the focus.
            s.current = i;
            s.pending = -1;
            return s;
        }
    }
    waitForMouseRelease();
    return s;
}

Step handleKey(RunningDialog& rd, Step s, int key) {
    const auto items = rd.box->items;
    if (key == keys::Tab) {
        s.current = stepItem(items, s.current, 1);
    } else if (key == keys::ShiftTab) {
        s.current = stepItem(items, s.current, -1);
    } else if (key == keys::Up || key == keys::Down || key == keys::Left || key == keys::Right) {
        s.current = nearestItem(items, s.current, key);
    } else if (isAltLetter(key)) {
        const int letter = altLetter(key);
        // The first matching item gets the focus, and its editor gets the letter as pending. The
        // dialog's own buttons are tried afterwards in any case, so the callback is told the new
        // current item.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (isEditable(items[i]) && upper(firstLetter(items[i])) == letter) {
                s.current = static_cast<int>(i);
                s.pending = letter;
                break;
            }
        if (rd.callback && flashButton(letter, rd.own)) {
            // The callback gets the button's own key, which keeps the case the letter has in the
            // caption, rather than the upper-cased letter from the Alt key.
            Button* b = buttonForKey(letter, rd.own);
            s.result = answerCallback(rd, b ? buttonKey(*b) : letter, s.current);
        }
    }
    return s;
}

int runLoop(RunningDialog& rd) {
    Step s;
    s.current = stepItem(rd.box->items, -1, 1);
    for (;;) {
        const int pending = s.pending;
        // Cleared before the editor runs, so each pending click or letter is used only once.
        s.pending = kNoKeyYet;
        int key = runEditor(rd, s.current, pending);
        // Quit ends the dialog just as Escape does: both count as a cancel.
        if (key == keys::Quit) key = 0;
        if (key == -1)
            s = handleMouse(rd, s);
        else if (key == 0)
            s.result = 0;
        else if (key == keys::Return)
            s.result = kDialogAccepted;
        else
            s = handleKey(rd, s, key);
        // The matching standard button is flashed however the dialog was ended, by key, by mouse
        // or by the callback.
        if (s.result == 0) {
            flashButton(kCancelCode, rd.standard);
            return 0;
        }
        if (s.result == kDialogAccepted) {
            flashButton(kOkayCode, rd.standard);
            return kDialogAccepted;
        }
    }
}

// Hands out the caller's variables in item order, skipping static texts and button rows: for a
// text, a check box and a number, the first value goes to the check box and the second to the
// number. Too few values fail, extra ones are ignored, and types are not compared here but in
// valueOf.
bool takeValues(RunningDialog& rd, std::initializer_list<DialogValue> values) {
    auto next = values.begin();
    rd.values.assign(rd.box->items.size(), DialogValue{static_cast<std::int16_t*>(nullptr)});
    for (std::size_t i = 0; i < rd.box->items.size(); ++i) {
        if (!isEditable(rd.box->items[i])) continue;
        if (next == values.end()) return false;
        rd.values[i] = *next++;
    }
    return true;
}

// Builds everything the dialog shows; on failure undoes it in reverse order.
int openDialog(RunningDialog& rd) {
    const DialogBox& box = *rd.box;
    const int width = dialogWidth(box);
    // On a screen of 25 rows and 80 columns, a box of 10 rows and 40 columns goes to row 12 - 5 -
    // 1 = 6 and column 40 - 20 - 1 = 19.
    const int row = screenOutput.rows / 2 - box.rows / 2 - 1;
    const int column = screenOutput.columns / 2 - width / 2 - 1;
    rd.window = createWindow(box.rows, width, row, column);
    if (!rd.window) {
        internalError("Out of window memory", kModule, 103);
        return 0;
    }
    showMessage("%.*s", static_cast<int>(kDialogHint.size()), kDialogHint.data());
    rd.colours = roleColours(ColourUse::DialogBoxes);
    setWindowColours(rd.window, rd.colours.normal, rd.colours.background);
    rd.standard = {Button{"Okay", kOkayCode, static_cast<std::uint8_t>(box.rows - 4),
                          static_cast<std::uint8_t>(width / 2 - 10), 2},
                   Button{"Cancel", kCancelCode, static_cast<std::uint8_t>(box.rows - 4),
                          static_cast<std::uint8_t>(width / 2 - 1), 1}};
    // Buttons must go before the window that holds them. The button row is still empty here unless
    // its windows were really made.
    auto undo = [&](int line, std::string_view text) {
        destroyButtons(rd.own);
        destroyButtons(rd.standard);
        destroyWindow(rd.window);
        rd.window = nullptr;
        clearMessageLine();
        redrawScreen();
        internalError(text, kModule, line);
        return 0;
    };
    if (!createButtons(rd.window, rd.standard, rd.colours.highlighted, rd.colours.normal))
        return undo(119, "Out of window memory");
    clearWindow(rd.window);
    frameWindow(rd.window, 'd', 0);
    if (!box.title.empty()) {
        // Centres the title together with its two end pieces, over the top line of the frame just
        // drawn: a title of 10 characters in a width of 40 starts at 20 - 6 - 1 = 13. The second
        // colour swap restores the window's normal colours for the items.
        setCursor(rd.window, 0, width / 2 - (static_cast<int>(box.title.size()) + 2) / 2 - 1);
        putRawChar(rd.window, kTitleLeft);
        swapWindowColours(rd.window);
        writeRaw(rd.window, box.title);
        swapWindowColours(rd.window);
        putRawChar(rd.window, kTitleRight);
    }
    // Has to come before the items are drawn, so that each list shows a mark on its first
    // appearance.
    clampOptionLists(rd);
    for (std::size_t i = 0; i < box.items.size(); ++i) {
        const DialogItem& item = box.items[i];
        if (item.kind == kButtonRow) {
            if (!rd.own.empty()) return undo(152, "Multiple button list");
            if (!createButtons(rd.window, item.buttons, rd.colours.highlighted, rd.colours.normal))
                return undo(162, "Out of window memory");
            // Set only after createButtons succeeded, because a failed call has already destroyed
            // the buttons it made.
            rd.own = item.buttons;
        }
        drawItem(rd, static_cast<int>(i));
    }
    return 1;
}

// Returns 0 both when the user cancels and when the dialog cannot be opened, so callers cannot
// tell these apart by the result.
int runBox(const DialogBox& dialog, DialogCallback callback,
           std::initializer_list<DialogValue> values) {
    RunningDialog rd;
    rd.box = &dialog;
    rd.callback = callback;
    // A dialog needs an item to edit and a variable for each such item.
    const int first = dialog.items.empty() ? -1 : stepItem(dialog.items, -1, 1);
    if (first < 0 || !isEditable(dialog.items[static_cast<std::size_t>(first)]) ||
        !takeValues(rd, values)) {
        internalError("Dialog without items", kModule, __LINE__);
        return 0;
    }
    if (!openDialog(rd)) return 0;
    // A callback may open a dialog on top of this one. The outer record is put back before
    // returning, as rd lives on this stack frame and must not stay reachable.
    RunningDialog* outer = dialogState.running;
    dialogState.running = &rd;
    pushEventMask();
    // Only key presses and presses of the left button wake the editors; the caller's mask comes
    // back with popEventMask.
    setEventMask(kEventKey | kEventLeftPress);
    showCursor();
    refreshWindow(rd.window);
    const int result = runLoop(rd);
    hideCursor();
    popEventMask();
    dialogState.running = outer;
    destroyButtons(rd.own);
    destroyButtons(rd.standard);
    destroyWindow(rd.window);
    redrawScreen();
    clearMessageLine();
    return result;
}

}  // namespace

// The window and its buttons are laid out with this width, not with the box's own column count.
int dialogWidth(const DialogBox& dialog) {
    return std::max<int>(dialog.columns, kMinimumDialogWidth);
}

// Arrow movement between items. Distance across the arrow's direction weighs 100 times that along
// it, so Down from row 4, column 10 prefers row 9 in the same column (5) to row 5 at column 20
// (1001). With no item that way the focus stays, and on a tie the earlier item wins.
int nearestItem(std::span<const DialogItem> items, int current, int key) {
    std::vector<int> editable;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (isEditable(items[i])) editable.push_back(static_cast<int>(i));
    if (editable.size() <= 1) return current;
    // With just two editable items every arrow switches between them, wherever they stand.
    if (editable.size() == 2) return editable[0] == current ? editable[1] : editable[0];
    const auto& here = items[static_cast<std::size_t>(current)];
    int best = current;
    long bestDistance = 0;
    for (int i : editable) {
        if (i == current) continue;
        const auto& there = items[static_cast<std::size_t>(i)];
        const int dr = there.row - here.row;
        const int dc = there.column - here.column;
        bool isThatWay = false;
        long distance = 0;
        if (key == keys::Up || key == keys::Down) {
            isThatWay = key == keys::Up ? dr < 0 : dr > 0;
            distance = std::labs(dc) * 100L + std::labs(dr);
        } else {
            isThatWay = key == keys::Left ? dc < 0 : dc > 0;
            distance = std::labs(dr) * 100L + std::labs(dc);
        }
        if (isThatWay && (best == current || distance < bestDistance)) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// With no callback, a button row is still drawn, but clicks on its buttons and their letters do
// nothing.
int runDialog(const DialogBox& dialog, std::initializer_list<DialogValue> values) {
    return runBox(dialog, nullptr, values);
}

int runDialogWithButtons(const DialogBox& dialog, DialogCallback callback,
                         std::initializer_list<DialogValue> values) {
    return runBox(dialog, callback, values);
}

// For a callback that has changed the variables behind the items. Lists are clamped again since
// their new index may be out of range; labels and frames are left as they are, and the call does
// nothing when no dialog is running.
void redrawDialogValues() {
    RunningDialog* rd = dialogState.running;
    if (!rd) return;
    clampOptionLists(*rd);
    for (std::size_t i = 0; i < rd->box->items.size(); ++i) drawValue(*rd, static_cast<int>(i));
    refreshWindow(rd->window);
}

// Replaces all the hooks together; any one left empty falls back to the plain number handling in
// pitchText and editPitch.
void setPitchFieldHooks(const PitchFieldHooks& hooks) {
    dialogState.pitchHooks = hooks;
}

}  // namespace tram::screen
