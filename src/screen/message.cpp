/*
 * Shows messages on the bottom screen row, asks yes/no questions in a box, puts up a wait notice
 * and prompts for single values. The message line and the notice are windows kept in messages and
 * reused; the line must be created before showMessage has any effect. A question builds its own
 * window and buttons, loops until a key or click gives an answer, then removes them. The prompts
 * describe one field each and leave the editing to runDialog.
 */
#include "screen/message.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/error_report.h"
#include "platform/key_codes.h"
#include "platform/state_reset.h"
#include "screen/colour_roles.h"
#include "screen/dialog.h"
#include "screen/events.h"
#include "screen/help_topics.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen_output.h"
#include "screen/sound.h"

namespace tram::screen {

namespace keys = platform::key_codes;

MessageState messages;

// The windows must go before the state is cleared, because messages holds the pointers needed to
// destroy them.
void resetMessages() {
    if (messages.line) destroyWindow(messages.line);
    if (messages.pleaseWait) destroyWindow(messages.pleaseWait);
    messages = {};
}
// Before the windows: the message windows must leave their chains first.
TRAM_REGISTER_RESET(95, resetMessages);

namespace {

constexpr std::string_view kModule = "message";
constexpr std::string_view kPleaseWait = " please wait ";
constexpr char kBell = '\a';

// A slash anywhere marks the text as a path. Its last kYesNoMessageLimit - 3 characters follow
// "...", which makes exactly the limit; other long text loses its end.
std::string yesNoText(std::string_view message) {
    if (message.size() <= static_cast<std::size_t>(kYesNoMessageLimit)) return std::string(message);
    // File names carry their meaning at the end, so a path keeps its tail.
    if (message.find('/') != std::string_view::npos)
        return "..." + std::string(message.substr(message.size() - (kYesNoMessageLimit - 3)));
    return std::string(message.substr(0, kYesNoMessageLimit));
}

// The 2 for any other key, including 0, keeps the loop in askYesNoOrFail waiting.
int answerFor(int key) {
    switch (upperCase(key)) {
        case 'C':
            return -1;
        case 'N':
            return 0;
        case 'Y':
            return 1;
        default:
            return 2;  // not an answer
    }
}

}  // namespace

int createMessageLine() {
    if (messages.line) return 1;
    messages.line = createWindow(1, 80, screenOutput.rows - 1, 0);
    if (!messages.line) return 0;
    // Scrolling is turned off because a one-row window that scrolls loses its text.
    messages.line->flags =
        static_cast<std::uint8_t>((messages.line->flags & ~kWindowScroll) | kWindowNoCursor);
    clearWindow(messages.line);
    return 1;
}

void showMessage(const char* format, ...) {
    Window* w = messages.line;
    if (!w) return;
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(messages.buffer.data(), messages.buffer.size(), format, args);
    va_end(args);
    std::string_view text = messages.buffer.data();
    if (text.empty()) text = kTitleLine;
    // A leading bell only selects the other colours: it is removed before writing, and no sound is
    // made here.
    if (!text.empty() && text[0] == kBell) {
        setWindowColours(w, 0x8F, 0);
        text.remove_prefix(1);
    } else {
        setWindowColours(w, 7, 0);
    }
    setCursor(w, 0, 0);
    writeRaw(w, text);
    clearToEndOfLine(w);
    refreshWindow(w);
}

// The empty text makes showMessage put kTitleLine on the row.
void clearMessageLine() {
    showMessage("%s", "");
}

// A box that could not be made counts as Cancel here; callers that must tell the two apart use
// askYesNoOrFail.
int askYesNo(std::string_view message, int defaultAnswer) {
    const int answer = askYesNoOrFail(message, defaultAnswer);
    return answer == kAskFailed ? -1 : answer;
}

int askYesNoOrFail(std::string_view message, int defaultAnswer) {
    const std::string text = yesNoText(message);
    const int length = static_cast<int>(text.size());
    // The box is never narrower than 33, which keeps room for the three buttons; from 27
    // characters on it grows with the text, 27 + 6 being 33 again.
    const int width = length < 27 ? 33 : length + 6;
    Window* w =
        createWindow(7, width, screenOutput.rows / 2 - 3, screenOutput.columns / 2 - width / 2 - 1);
    if (!w) {
        internalError("Out of window memory", kModule, 68);
        return kAskFailed;
    }
    const RoleColours colours = roleColours(ColourUse::DialogBoxes);
    setWindowColours(w, colours.normal, colours.background);
    auto frameFor = [&](int answer) -> std::uint8_t { return answer == defaultAnswer ? 2 : 1; };
    std::array<Button, 3> buttons{
        Button{"Yes", 0, 3, static_cast<std::uint8_t>(width / 2 - 13), frameFor(1)},
        Button{"No", 0, 3, static_cast<std::uint8_t>(width / 2 - 4), frameFor(0)},
        Button{"Cancel", 0, 3, static_cast<std::uint8_t>(width / 2 + 4), frameFor(-1)}};
    if (!createButtons(w, buttons, colours.highlighted, colours.normal)) {
        destroyWindow(w);
        redrawScreen();
        internalError("Out of window memory", kModule, 75);
        return kAskFailed;
    }
    clearWindow(w);
    w->flags |= kWindowNoCursor;
    frameWindow(w, 'd', 0);
    printAt(w, 1, 2, "%s", text.c_str());
    hideCursor();
    refreshWindow(w);
    // The caller's event mask comes back with popEventMask below, so no return may be added
    // between the two.
    pushEventMask();
    setEventMask(kEventKey | kEventLeftPress);
    const int defaultLetter = defaultAnswer == 1 ? 'Y' : defaultAnswer == 0 ? 'N' : 'C';
    int answer = 2;
    while (answer == 2) {
        int key = waitEvent();
        // Quit has to become an answer: the keyboard keeps returning it, and answerFor would give
        // 2 for ever.
        if (key == keys::Quit) key = 'C';
        if (key == keys::Return || key == ' ') key = defaultLetter;
        if (key == keys::Escape) key = 'C';
        if (key == -1) {
            key = trackButtons(buttons);
            if (key == 0) waitForMouseRelease();
        } else {
            flashButton(key, buttons);
        }
        answer = answerFor(key);
    }
    popEventMask();
    destroyButtons(buttons);
    destroyWindow(w);
    showCursor();
    redrawScreen();
    return answer;
}

void showPleaseWait() {
    hideCursor();
    if (!messages.pleaseWait) {
        // The notice is 13 characters, so the box is 17 wide; the 8 in the column below is half of
        // that and must follow a changed text.
        const int width = static_cast<int>(kPleaseWait.size()) + 4;
        Window* w =
            createWindow(3, width, screenOutput.rows / 2 - 1, screenOutput.columns / 2 - 8 - 1);
        if (!w) {
            showCursor();
            return;
        }
        w->flags |= kWindowNoCursor;
        clearWindow(w);
        frameWindow(w, 's', 0);
        setWindowColours(w, 0x80, 7);
        printAt(w, 1, 2, "%s", std::string(kPleaseWait).c_str());
        messages.pleaseWait = w;
    }
    messages.pleaseWait->flags |= kWindowHidden;
    showCursor();
    refreshWindow(messages.pleaseWait);
}

void notImplemented() {
    showMessage("\aSorry, this function not yet implemented.   Press a key....");
    // The bell in the message text only picks its colours, so the sound needs its own call.
    beep();
    // Straight from the keyboard, past the application's hooks: one whole decoded
    // key, so the rest of an escape sequence cannot arrive later as keys.
    readKey();
    clearMessageLine();
}

int promptText(std::string& text, std::string_view label, int minimumLength, int width) {
    const DialogItem items[] = {{2, 2, label, kTextItem, static_cast<std::int16_t>(minimumLength),
                                 static_cast<std::int16_t>(width)}};
    // The box width is held in 8 bits, so width and label together must not exceed 247.
    const DialogBox box{
        "", 10, static_cast<std::uint8_t>(width + static_cast<int>(label.size()) + 8), items};
    return runDialog(box, {&text});
}

int promptNumber(std::int16_t& value, std::string_view label, int lowest, int highest) {
    const DialogItem items[] = {{2, 2, label, kSignedItem, static_cast<std::int16_t>(lowest),
                                 static_cast<std::int16_t>(highest)}};
    const DialogBox box{"", 10, static_cast<std::uint8_t>(label.size() + 13), items};
    // The dialog works on a copy, and value changes only when the dialog is accepted.
    std::int16_t copy = value;
    const int result = runDialog(box, {&copy});
    if (result == kDialogAccepted) value = copy;
    return result;
}

int promptTime(std::uint32_t& ticks, std::string_view label) {
    const DialogItem items[] = {{2, 2, label, kTimeItem}};
    const DialogBox box{"", 10, static_cast<std::uint8_t>(label.size() + 21), items};
    std::uint32_t copy = ticks;
    const int result = runDialog(box, {&copy});
    if (result == kDialogAccepted) ticks = copy;
    return result;
}

}  // namespace tram::screen
