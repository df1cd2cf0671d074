// Edit > Cut, Copy, Paste and Paste to One track: their dialogs, which keep
// their last values between uses (From and Thru start at the markers and the
// paste time at Now each time), the checks made before anything changes, undo,
// and the messages.
#pragma once
#include <cstdint>

namespace tram::app {

struct EditCommandsState {
    std::int16_t cutEdge = 0;  // 0 Jagged, 1 Sharp
    std::int16_t cutHole = 0;  // 0 Leave hole, 1 Delete hole, 2 Use event filter...
    std::int16_t copyEdge = 0;
    std::int16_t copyUsesFilter = 0;
    std::int16_t repetitions = 1;
    std::int16_t holeKind = 0;  // 0 selected tracks, 1 all tracks, 2 none: merge
    std::int16_t isAligned = 0;
};

extern EditCommandsState editCommands;
void resetEditCommands();

void cutCommand();              // Ctrl-F2
void copyCommand();             // F2
void pasteCommand();            // Sh-F2
void pasteToOneTrackCommand();  // Alt-F2

}  // namespace tram::app
