/*
 * Runs the setup menu on the root window before the program proper starts. runSetup switches the
 * window to the setup's colours, shows the text cursor, hides the mouse pointer, and undoes this
 * once runMainScreen returns a choice. The sub-screens change the configuration record directly;
 * only choice 5 calls the save function, so choice 6 goes on with changes that may not have been
 * written.
 */
#include "setup/setup_program.h"

#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "screen/mouse.h"
#include "screen/screen_output.h"
#include "screen/sound.h"
#include "screen/window.h"
#include "setup/colour_setup.h"
#include "setup/interface_setup.h"
#include "setup/setup_keys.h"

namespace tram::setup {

using platform::KeyCode;

namespace {

constexpr int kSetupForeground = 15;
constexpr int kSetupBackground = 0;

void drawMainScreen(screen::Window* root) {
    screen::clearWindow(root);
    screen::frameWindow(root, 'd', 0);
    // Half of the 28-character title, which centres it; the choices share its left edge. With 80
    // columns this is 40 - 14 = 26.
    const int left = screen::windowColumns(root) / 2 - 14;
    screen::printAt(root, 1, left, "Trambelo Configuration Setup");
    screen::printAt(root, 5, left, "(1) Screen Colors");
    screen::printAt(root, 6, left, "(2) Default Drive/Directory");
    screen::printAt(root, 7, left, "(3) MPU IRQ Number");
    screen::printAt(root, 8, left, "(4) MPU Base Port Address");
    screen::printAt(root, 10, left, "(5) Save changed settings as new defaults");
    screen::printAt(root, 11, left, "(6) Start Trambelo using changed settings");
    screen::printAt(root, 13, left, "(7) Quit without saving or using changes");
    screen::printAt(root, 16, left, "Press the number of your choice: ");
    screen::refreshWindow(root);
}

void askToSave(screen::Window* root, SaveSettings save) {
    screen::printAt(root, 20, 20, "Sure you want to save changes (y/n)? ");
    screen::refreshWindow(root);
    const int key = readSetupKey();
    // Any other key, Quit and Escape included, means no. The result is not needed here because the
    // callee reports a failed write itself.
    if (key == 'y' || key == 'Y') save();
}

SetupChoice runMainScreen(screen::Window* root, SaveSettings save) {
    for (;;) {
        // Redrawn on every pass, because the sub-screens clear the root window and the save
        // question is left standing on it.
        drawMainScreen(root);
        switch (readSetupKey()) {
            case '1':
                runColourScreen();
                break;
            case '2':
                runDirectoryScreen();
                break;
            case '3':
                runIrqScreen();
                break;
            case '4':
                runPortScreen();
                break;
            case '5':
                askToSave(root, save);
                break;
            case '6':
                return SetupChoice::StartProgram;
            case '7':
            case KeyCode::Quit:
                return SetupChoice::Quit;
            default:
                screen::beep();
                break;
        }
    }
}

}  // namespace

SetupChoice runSetup(SaveSettings save) {
    screen::Window* root = screen::windows.root;
    // With no window to draw on, setup is skipped and start-up goes on with the settings as they
    // are.
    if (root == nullptr) return SetupChoice::StartProgram;
    // Copied before the change below, since the window itself holds the only record of its
    // colours.
    const std::uint8_t foreground = root->foreground;
    const std::uint8_t background = root->background;
    screen::setWindowColours(root, kSetupForeground, kSetupBackground);
    screen::showCursor();
    screen::hideMouse();
    const SetupChoice choice = runMainScreen(root, save);
    screen::setWindowColours(root, foreground, background);
    // Cleared after the old colours are back, so the menu does not remain on the window the
    // program takes over.
    screen::clearWindow(root);
    screen::showMouse();
    screen::hideCursor();
    return choice;
}

}  // namespace tram::setup
