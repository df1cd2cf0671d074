// Push buttons: captions in sub-windows of a larger window, drawn released or
// pressed, tracked while the left mouse button is held, and flashed when their
// key is typed. The owner keeps the records and destroys the buttons before the
// window that holds them.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "screen/window.h"

namespace tram::screen {

struct Button {
    std::string_view text;    // the caption
    std::int16_t letter = 0;  // 0 or more: index of the letter in text; negative: the key code
    std::uint8_t row = 0;     // position in the parent window
    std::uint8_t column = 0;
    std::uint8_t frame = 0;  // 0 none, 1 single line, 2 double line (the default button)
    Window* window = nullptr;
    std::uint8_t hotColour = 0;     // foreground of the letter
    std::uint8_t normalColour = 0;  // foreground of the caption
};

// The code when the letter field is negative, else the character at the letter index.
int buttonKey(const Button& button);

// 1, or 0 when a window cannot be made (the buttons made by this call are destroyed).
int createButtons(Window* parent, std::span<Button> buttons, int hotColour, int normalColour);
void destroyButtons(std::span<Button> buttons);
void drawButton(Button& button, bool pressed);
// The key of the button on which the left mouse button was released, or 0.
int trackButtons(std::span<Button> buttons);
// 1 when a button answers to the key: it is drawn pressed for 2 ticks, then released.
int flashButton(int key, std::span<Button> buttons);
// Returns once the left button is up (a click that nothing took is used up).
void waitForMouseRelease();
// The button whose letter (upper-cased) or code equals the key, or none.
Button* buttonForKey(int key, std::span<Button> buttons);

}  // namespace tram::screen
