/*
 * Draws a row of clickable captions as small sub-windows and turns mouse presses or key codes into
 * the key a button stands for. createButtons must run first, since it stores the window and
 * colours that drawButton later reads. trackButtons follows a held mouse button and yields a key,
 * while flashButton goes from a key to a brief pressed look. Both change the look through
 * drawButton and then refresh the window.
 */
#include "screen/button.h"

#include "screen/events.h"
#include "screen/mouse.h"

namespace tram::screen {

namespace {

int upperKey(int key) {
    return (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key;
}

bool isFramed(const Button& b) {
    return b.frame != 0;
}

// Column of the highlighted letter inside the window: a framed button with letter 1 has it at 2 +
// 1 = 3, an unframed one at 1.
int letterColumn(const Button& b) {
    return (isFramed(b) ? 2 : 0) + b.letter;
}
int captionRow(const Button& b) {
    return isFramed(b) ? 1 : 0;
}

Button* buttonUnderMouse(std::span<Button> buttons) {
    for (auto& b : buttons)
        if (b.window && mouseInWindow(b.window, false)) return &b;
    return nullptr;
}

}  // namespace

// A negative letter is itself the key code and highlights nothing. The unsigned cast keeps
// characters above 127 from turning negative and colliding with such codes.
int buttonKey(const Button& button) {
    if (button.letter < 0) return button.letter;
    if (static_cast<std::size_t>(button.letter) >= button.text.size()) return 0;
    return static_cast<unsigned char>(button.text[static_cast<std::size_t>(button.letter)]);
}

int createButtons(Window* parent, std::span<Button> buttons, int hotColour, int normalColour) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Button& b = buttons[i];
        const int width = static_cast<int>(b.text.size());
        // A frame adds a row above and below and two columns on each side, so a 2-character
        // caption gets a 3 by 6 window.
        b.window = isFramed(b) ? createSubWindow(parent, 3, width + 4, b.row, b.column)
                               : createSubWindow(parent, 1, width, b.row, b.column);
        if (!b.window) {
            // Only the buttons before this one have windows from this call, so a failure leaves
            // none of them behind.
            destroyButtons(buttons.first(i));
            return 0;
        }
        b.window->flags =
            static_cast<std::uint8_t>((b.window->flags & ~kWindowScroll) | kWindowNoCursor);
        b.hotColour = static_cast<std::uint8_t>(hotColour);
        b.normalColour = static_cast<std::uint8_t>(normalColour);
        drawButton(b, false);
    }
    return 1;
}

void destroyButtons(std::span<Button> buttons) {
    // Newest first, so each window leaves its chain while its neighbours are intact.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        if (it->window) destroyWindow(it->window);
        it->window = nullptr;
    }
}

void drawButton(Button& button, bool pressed) {
    Window* w = button.window;
    if (!w) return;
    // Read back from the window, so it is right only because every draw ends by restoring the
    // released colours.
    const int background = w->background & 7;
    if (pressed)
        setWindowColours(w, background, button.normalColour);
    else
        setWindowColours(w, button.normalColour, background);
    clearWindow(w);
    setCursor(w, captionRow(button), isFramed(button) ? 2 : 0);
    writeRaw(w, button.text);
    if (button.letter >= 0 && static_cast<std::size_t>(button.letter) < button.text.size()) {
        // The letter keeps the unreversed colours when pressed, so it stays readable.
        recolourArea(w, captionRow(button), letterColumn(button), captionRow(button),
                     letterColumn(button), button.hotColour, background);
    }
    if (isFramed(button)) frameWindow(w, button.frame == 2 ? 'd' : 's', 0);
    // Keep the released colours as the window's own, so the next draw starts from them.
    setWindowColours(w, button.normalColour, background);
}

int trackButtons(std::span<Button> buttons) {
    Button* b = buttonUnderMouse(buttons);
    if (!b) return 0;
    pushEventMask();
    setEventMask(kEventLeftRelease | kEventMotion);
    bool shownPressed = false;
    bool isOn = true;
    while (mouseButtonDown(0)) {
        isOn = mouseInWindow(b->window, true);
        // Redraws only when the pointer crosses the button's edge; the first pass over the button
        // shows it pressed.
        if (isOn != shownPressed) {
            drawButton(*b, isOn);
            refreshWindow(b->window);
            shownPressed = isOn;
        }
        waitEvent();
    }
    popEventMask();
    // Sampled again after release, because the pointer may have moved since the last pass; letting
    // go outside cancels with 0.
    isOn = mouseInWindow(b->window, true);
    drawButton(*b, false);
    refreshWindow(b->window);
    return isOn ? buttonKey(*b) : 0;
}

void waitForMouseRelease() {
    pushEventMask();
    setEventMask(kEventLeftRelease);
    while (mouseButtonDown(0)) waitEvent();
    popEventMask();
}

Button* buttonForKey(int key, std::span<Button> buttons) {
    for (auto& b : buttons) {
        // Negative codes must match exactly, while letters ignore case, so 'o' finds a button
        // marked 'O'. The first match wins.
        if (b.letter < 0 ? b.letter == key : upperKey(buttonKey(b)) == upperKey(key)) return &b;
    }
    return nullptr;
}

int flashButton(int key, std::span<Button> buttons) {
    Button* b = buttonForKey(key, buttons);
    if (!b) return 0;
    // A button without a window still counts as found and returns 1, just without the flash.
    if (b->window) {
        drawButton(*b, true);
        refreshWindow(b->window);
        waitTicks(2);
        drawButton(*b, false);
        refreshWindow(b->window);
    }
    return 1;
}

}  // namespace tram::screen
