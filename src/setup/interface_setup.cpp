/*
 * Edits three single settings in the configuration record: the interrupt number, the base port and
 * the default directory. runIrqScreen stores a digit as soon as it is pressed, so Escape there
 * keeps it. The port and directory screens work on a copy of the text through editReversed and
 * store it only once the edit is accepted, so Escape leaves the old value. All three draw on the
 * root window, which must exist.
 */
#include "setup/interface_setup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/settings_file.h"
#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "screen/line_editor.h"
#include "screen/sound.h"
#include "screen/window.h"
#include "setup/setup_keys.h"

namespace tram::setup {

using platform::KeyCode;

namespace {

constexpr int kFieldRow = 8;
constexpr int kPortDigits = 3;
// One less than the field, so the stored name is always followed by a zero byte.
constexpr int kDirectoryWidth = config::kDirectoryFieldSize - 1;
constexpr int kReturnOnly[] = {KeyCode::Return};

// Edits a field in reverse colours at (8, 2); 0 when Escape left it.
int editReversed(std::string& text, int minimumLength, int width) {
    screen::Window* root = screen::windows.root;
    screen::swapWindowColours(root);
    // The key is held until the colours are swapped back, so the root window is restored whichever
    // way the edit ended.
    const int key =
        screen::editText({root, kFieldRow, 2, false, kReturnOnly}, text, minimumLength, width);
    screen::swapWindowColours(root);
    return key;
}

void writeWarning(const char* title, const char* secondLine) {
    screen::Window* root = screen::windows.root;
    screen::printAt(root, 1, 1, "%s", title);
    screen::printAt(root, 3, 1, "Do not change this value unless you have a modified");
    screen::printAt(root, 4, 1, "%s", secondLine);
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // Text of nothing but spaces has no first character to cut from, and comes back empty.
    if (first == std::string_view::npos) return {};
    // Only the ends are cut: in "  /home/me " the name runs from index 2 to 9, giving 9 - 2 + 1 =
    // 8 characters.
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace

std::optional<unsigned> typedPort(std::string_view text) {
    if (text.size() != kPortDigits) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        // The cast matters where char is signed: the character functions are undefined for
        // negative values other than EOF.
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        const int lower = std::tolower(static_cast<unsigned char>(c));
        // Lower-case letters sort after '9', so one comparison tells digits from letters. "330"
        // builds up as 3, 51, 816, which is 0x330; the largest result, "fff", is 4095 and fits the
        // 16-bit setting.
        value = value * 16 + static_cast<unsigned>(lower <= '9' ? lower - '0' : lower - 'a' + 10);
    }
    if (value == 0) return std::nullopt;
    return value;
}

void runIrqScreen() {
    screen::Window* root = screen::windows.root;
    screen::clearWindow(root);
    writeWarning("<< MPU IRQ NUMBER >>", "MPU card that generates an interrupt other than IRQ 2!");
    for (;;) {
        screen::printAt(root, 10, 1, "Press a number from 0 to 7 for a new IRQ,");
        screen::printAt(root, 11, 1, "OR press <Return> to go back to the Main Menu.");
        screen::printAt(root, 13, 1, "Current IRQ number is: %d",
                        config::settingsFile.config.mpuIrq);
        // Steps back from the end of the printed number, so the cursor stands on its last digit.
        screen::setCursor(root, 13, root->cursorColumn - 1);
        screen::refreshWindow(root);
        const int key = readSetupKey();
        if (key >= '0' && key <= '7') {
            config::settingsFile.config.mpuIrq = static_cast<std::uint8_t>(key - '0');
        } else if (key == KeyCode::Return || key == KeyCode::Escape || key == KeyCode::Quit) {
            return;
        } else {
            screen::beep();
        }
    }
}

void runPortScreen() {
    screen::Window* root = screen::windows.root;
    for (;;) {
        // Each pass starts again from the stored port, so text that was refused is dropped and the
        // old value offered once more.
        screen::clearWindow(root);
        writeWarning("<< BASE PORT ADDRESS >>",
                     "MPU card that uses a base port address other than 330h!");
        screen::printAt(root, 6, 1, "Enter a new base address (in hexadecimal):");
        screen::printAt(root, kFieldRow, 1, ">");
        // A port from the file may have four digits: formatted whole, shown cut to the field.
        std::array<char, 8> digits{};
        std::snprintf(digits.data(), digits.size(), "%x", config::settingsFile.config.mpuPort);
        std::string text(digits.data(),
                         std::min<std::size_t>(kPortDigits, std::strlen(digits.data())));
        // Minimum and maximum length are both three, the only length typedPort accepts.
        if (editReversed(text, kPortDigits, kPortDigits) == 0) return;
        if (std::optional<unsigned> port = typedPort(text)) {
            config::settingsFile.config.mpuPort = static_cast<std::uint16_t>(*port);
            return;
        }
        screen::beep();
        // Without this exit, refused text would open another edit although quitting has been asked
        // for.
        if (screen::keyboard.isQuitSeen) return;
    }
}

void runDirectoryScreen() {
    screen::Window* root = screen::windows.root;
    screen::clearWindow(root);
    screen::printAt(root, 1, 1, "<< DEFAULT DRIVE/DIRECTORY >>");
    screen::printAt(root, 3, 1, "This is where Trambelo looks for work files when it");
    screen::printAt(root, 4, 1, "first starts up.  Example: '/home/me/songs'.");
    screen::printAt(root, 5, 1, "Leave blank to have Trambelo use default drive/directory");
    screen::printAt(root, kFieldRow, 1, ">");
    auto& field = config::settingsFile.config.defaultDirectory;
    std::string text(config::defaultDirectory(config::settingsFile.config));
    // A minimum length of 0 lets the field be left blank, which the text above offers as a choice.
    if (editReversed(text, 0, kDirectoryWidth) == 0) return;
    text = trimmed(text);
    // Clearing the whole field first removes the tail of a longer old name and supplies the
    // terminating zero.
    field.fill('\0');
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), kDirectoryWidth), field.begin());
}

}  // namespace tram::setup
