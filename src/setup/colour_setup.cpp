/*
 * Lets the user step through the colours of one display section at a time, with a sample window
 * showing the result. runColourScreen holds the chosen section and line; drawLines prints them
 * afresh on each pass, and stepLine answers plus and minus by writing straight into the settings
 * record, after which drawSample repaints from that record. Changes therefore count at once, and
 * Escape keeps them just as Return does. The root window must exist before the screen is run.
 */
#include "setup/colour_setup.h"

#include "config/settings_file.h"
#include "platform/key_codes.h"
#include "screen/keyboard.h"
#include "screen/sound.h"
#include "screen/window.h"
#include "setup/setup_keys.h"

namespace tram::setup {

using platform::KeyCode;

// The section number indexes this table and the settings' colours array and is cast to ColourUse,
// so all three must keep the same order.
const char* const kSectionNames[kSectionCount] = {
    "Pull-down menus", "Dialog boxes",  "Views windows", "Position window",
    "Border frame",    "Status window", "Error message", "Help window",
};

// Indexed by colour number; a background uses only the first eight names.
const char* const kColourNames[kColourNameCount] = {
    "Black",     "Blue",          "Green",     "Cyan",       "Red",         "Magenta",
    "Brown",     "Light Grey",    "Dark Grey", "Light Blue", "Light Green", "Light Cyan",
    "Light Red", "Light Magenta", "Yellow",    "White",
};

namespace {

constexpr int kLabelRow = 6;
// The labels start at column 1 and are 23 characters wide, so they end at column 23 and one blank
// column precedes the value.
constexpr int kValueColumn = 25;
constexpr int kLineCount = 4;  // section, highlighted, normal, background

screen::ColourUse roleOf(int section) {
    return static_cast<screen::ColourUse>(section);
}

config::ColourEntry& entryOf(int section) {
    return config::settingsFile.config.colours[static_cast<std::size_t>(section)];
}

// Adding count keeps the dividend from going negative, since % takes the sign of its left operand:
// stepping 0 by -1 among 16 gives 15 % 16 = 15, and 15 by 1 gives 32 % 16 = 0.
int stepped(int value, int step, int count) {
    return (value + step + count) % count;
}

void drawSample(screen::Window* sample, int section) {
    const config::Configuration& c = config::settingsFile.config;
    const int background = config::backgroundColour(c, roleOf(section));
    screen::setWindowColours(sample, config::normalColour(c, roleOf(section)), background);
    screen::clearWindow(sample);
    screen::frameWindow(sample, 's', 0);
    // Printed after the frame because the title lies on the frame's top row.
    screen::printAt(sample, 0, 2, "%s", kSectionNames[section]);
    screen::printAt(sample, 4, 5, "Normal");
    screen::swapWindowColours(sample);
    screen::printAt(sample, 4, 20, " (Reverse normal) ");
    screen::swapWindowColours(sample);
    screen::setWindowColours(sample, config::highlightedColour(c, roleOf(section)), background);
    screen::printAt(sample, 2, 5, "Highlighted");
    screen::swapWindowColours(sample);
    screen::printAt(sample, 2, 20, " (Reverse highlighted) ");
    screen::swapWindowColours(sample);
    screen::refreshWindow(sample);
}

void drawLines(screen::Window* root, int section, int line) {
    const config::Configuration& c = config::settingsFile.config;
    const char* values[kLineCount] = {
        kSectionNames[section],
        kColourNames[config::highlightedColour(c, roleOf(section))],
        kColourNames[config::normalColour(c, roleOf(section))],
        kColourNames[config::backgroundColour(c, roleOf(section))],
    };
    for (int i = 0; i < kLineCount; ++i) {
        screen::printAt(root, kLabelRow + i, kValueColumn, "%s", values[i]);
        // Wipes what a longer name left behind, as when "Light Magenta" gives way to "Yellow".
        screen::clearToEndOfLine(root);
    }
    // Set last, since the printing above moves the cursor, which is what marks the selected line.
    screen::setCursor(root, kLabelRow + line, kValueColumn);
}

// "+" or "-" on a line: the section itself, or one of its colours stepped from
// the masked value so a stored out-of-range byte wraps like the others.
void stepLine(int& section, int line, int step) {
    const config::Configuration& c = config::settingsFile.config;
    config::ColourEntry& entry = entryOf(section);
    const screen::ColourUse role = roleOf(section);
    switch (line) {
        case 0:
            // The caller's section changes through the reference; no colour is touched.
            section = stepped(section, step, kSectionCount);
            break;
        case 1:
            entry.highlighted =
                static_cast<std::uint8_t>(stepped(config::highlightedColour(c, role), step, 16));
            break;
        case 2:
            entry.normal =
                static_cast<std::uint8_t>(stepped(config::normalColour(c, role), step, 16));
            break;
        default:
            // Backgrounds run from 0 to 7, so they wrap at 8 where the foregrounds wrap at 16: 7
            // stepped up becomes 0.
            entry.background =
                static_cast<std::uint8_t>(stepped(config::backgroundColour(c, role), step, 8));
            break;
    }
}

void writeInstructions(screen::Window* root) {
    screen::printAt(root, 1, 1, "<< SCREEN COLORS >>");
    screen::printAt(root, 2, 1, "Use <Up> and <Down> cursor keys to move between lines.");
    screen::printAt(root, 3, 1, "Use <+> and <-> to cycle through choices on a line.");
    screen::printAt(root, 4, 1, "Press <Return> when done to return to the Main Menu.");
    screen::printAt(root, 6, 1, "       DISPLAY SECTION:");
    screen::printAt(root, 7, 1, "Highlighted Foreground:");
    screen::printAt(root, 8, 1, "     Normal Foreground:");
    screen::printAt(root, 9, 1, "            Background:");
}

}  // namespace

void runColourScreen() {
    screen::Window* root = screen::windows.root;
    // Created after the root window, so composing oldest first puts the sample on top of it.
    screen::Window* sample = screen::createWindow(8, 60, 15, 10);
    if (sample == nullptr) return;
    // Keeps a refresh of the sample from taking the hardware cursor away from the selected line.
    sample->flags |= screen::kWindowNoCursor;
    screen::clearWindow(root);
    writeInstructions(root);
    int section = 0;
    int line = 0;
    drawSample(sample, section);
    for (;;) {
        drawLines(root, section, line);
        screen::redrawScreen();
        const int key = readSetupKey();
        if (key == KeyCode::Up) {
            line = stepped(line, -1, kLineCount);
        } else if (key == KeyCode::Down) {
            line = stepped(line, 1, kLineCount);
        } else if (key == '+' || key == '-') {
            stepLine(section, line, key == '+' ? 1 : -1);
            // Moving between lines leaves the sample as it is; only a step can change its section
            // or colours.
            drawSample(sample, section);
        } else if (key == KeyCode::Return || key == KeyCode::Escape || key == KeyCode::Quit) {
            break;
        } else {
            screen::beep();
        }
    }
    screen::destroyWindow(sample);
}

}  // namespace tram::setup
