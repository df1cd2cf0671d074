// The small interaction pieces: the message line at the bottom of the screen,
// the Yes/No/Cancel box, the " please wait " box, the one-field prompts and the
// "not yet implemented" notice. The field editors they use are line_editor.h.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "screen/button.h"
#include "screen/line_editor.h"
#include "screen/window.h"

namespace tram::screen {

inline constexpr int kDialogAccepted = 13;  // what dialogs and prompts return when accepted
inline constexpr int kMessageBufferSize = 84;
inline constexpr int kYesNoMessageLimit = 73;  // longer questions are cut to fit 80 columns

struct MessageState {
    Window* line = nullptr;        // the message line, made at start-up
    Window* pleaseWait = nullptr;  // made on first use and kept
    std::array<char, kMessageBufferSize> buffer{};
};

extern MessageState messages;
void resetMessages();  // destroys the two windows, then messages = {}

inline constexpr std::string_view kTitleLine =
    "Trambelo  MIDI sequencer for the terminal   F1 help   Alt-letter opens a menu";

// 1 row x 80 columns on the last screen row. 1, or 0 when it cannot be made.
int createMessageLine();
// printf rules; a leading bell selects blinking bright white for this message.
// An empty format shows the title line. Nothing before the line exists.
[[gnu::format(printf, 1, 2)]] void showMessage(const char* format, ...);
void clearMessageLine();  // the title line again

// 1 Yes, 0 No, -1 Cancel; default names the button Return and Space choose.
int askYesNo(std::string_view message, int defaultAnswer);
// The same, but kAskFailed when its window could not be made (askYesNo gives -1 then).
inline constexpr int kAskFailed = -2;
int askYesNoOrFail(std::string_view message, int defaultAnswer);
void showPleaseWait();
void notImplemented();

// 13 accepted, 0 cancelled. Number and time store only when accepted.
int promptText(std::string& text, std::string_view label, int minimumLength, int width);
int promptNumber(std::int16_t& value, std::string_view label, int lowest, int highest);
int promptTime(std::uint32_t& ticks, std::string_view label);

}  // namespace tram::screen
