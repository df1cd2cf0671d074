/*
 * Lets the user pick an input for each switch box port and try the choice before accepting it. The
 * dialog edits a file-level array in place, which the button callback reads to send or save values
 * while the dialog is still open. On closing, the settings take either the edited values or the
 * ones from before, and the box is sent the result.
 */
#include "app/switch_box_dialog.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "app/settings_file.h"
#include "screen/dialog.h"

namespace tram::app {

using namespace std::literals;

namespace {

// Returned by switchBoxButton for every key, so neither Activate nor Save closes the dialog.
constexpr int kDialogGoOn = 2;

// What the dialog edits while it is open; the callback has no other way to it.
std::array<std::int16_t, config::kSwitchBoxPorts> shown{};

// Narrows the dialog's 16-bit values to the bytes the settings hold; the mask limits each to 0-3,
// one per option.
std::array<std::uint8_t, config::kSwitchBoxPorts> shownInputs() {
    std::array<std::uint8_t, config::kSwitchBoxPorts> inputs{};
    for (int i = 0; i < config::kSwitchBoxPorts; ++i)
        inputs[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(shown[static_cast<std::size_t>(i)] & 3);
    return inputs;
}

int switchBoxButton(int buttonKey, int /*currentItem*/) {
    switch (buttonKey) {
        case 'A':
        case 'a':
            applySwitchBox(shownInputs());
            break;
        case 'S':
        case 's':
            // The values go into the configuration first, because writeConfiguration is handed
            // none. Activate, by contrast, leaves the configuration alone.
            config::settingsFile.config.switchBox = shownInputs();
            writeConfiguration();
            break;
        default:
            break;
    }
    return kDialogGoOn;
}

}  // namespace

void switchBoxCommand() {
    // Beside "Okay" and "Cancel" on their row, "Save" ending at the last column inside the frame.
    static std::array<screen::Button, 2> buttons{{
        {"Activate", 0, 10, 39, 1},
        {"Save", 0, 10, 51, 1},
    }};
    // Every option is a literal of its own because "\01" would be read as a single character. The
    // sv suffix keeps the embedded zeros, where a plain C string would end at the first.
    static constexpr screen::DialogItem kItems[] = {
        {2, 2,
         "1's Input\0"
         "1\0"
         "2\0"
         "3\0"
         "4\0"sv,
         screen::kOptionList},
        {2, 16,
         "2's Input\0"
         "1\0"
         "2\0"
         "3\0"
         "4\0"sv,
         screen::kOptionList},
        {2, 30,
         "3's Input\0"
         "1\0"
         "2\0"
         "3\0"
         "4\0"sv,
         screen::kOptionList},
        {2, 44,
         "4's Input\0"
         "1\0"
         "2\0"
         "3\0"
         "4\0"sv,
         screen::kOptionList},
        {10, 39, "", screen::kButtonRow, 2, 0, buttons},
    };
    static constexpr screen::DialogBox kDialog{"Switch Controller Ports", 14, 60, kItems};
    config::Configuration& settings = config::settingsFile.config;
    const std::array<std::uint8_t, config::kSwitchBoxPorts> before = settings.switchBox;
    // The mask makes a stored value outside 0-3 still select an option: 6 becomes 2, shown as
    // input "3".
    for (int i = 0; i < config::kSwitchBoxPorts; ++i)
        shown[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(before[static_cast<std::size_t>(i)] & 3);
    const int result = screen::runDialogWithButtons(kDialog, switchBoxButton,
                                                    {&shown[0], &shown[1], &shown[2], &shown[3]});
    // Whatever the answer, the box is sent the outcome, so a Cancel also undoes an earlier
    // Activate.
    settings.switchBox = result == screen::kDialogAccepted ? shownInputs() : before;
    applySwitchBox(settings.switchBox);
}

}  // namespace tram::app
