// The headless input: a scripted queue of keys, mouse events and idle ticks, and
// a manual tick clock. A wait consumes one idle tick (advancing the clock) or, with
// the next step an input, returns at once; collect delivers every input step up
// to the next idle step. A script that has run dry lets the clock run on for a
// while and then delivers Quit, so a loop that waits for more than the script
// gives ends instead of hanging a test.
#pragma once
#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/input_source.h"

namespace tram::platform {

struct ScriptStep {
    enum class Kind : std::uint8_t { Input, Idle };
    Kind kind = Kind::Input;
    SourceItem item{};
    int idleTicks = 0;
};

inline constexpr int kDryWaitLimit = 1000;  // ticks after the script's end before Quit

struct HeadlessInputState {
    std::deque<ScriptStep> script;
    Ticks clock = 0;         // the manual tick clock
    int dryWaits = 0;        // waits since the script ran out
    bool hasRunDry = false;  // Quit was delivered because the script ran out
    bool hasMouse = true;
    int waits = 0;        // waits so far (tests that count sleeps)
    int heldButton = -1;  // what scripted moves report as held; -1 none
};

extern HeadlessInputState headlessInput;
void resetHeadlessInput();

InputSource& headlessInputSource();

// Script steps, in order. Rows and columns are screen cells, 0-based.
void scriptKey(int code, std::uint8_t modifiers = 0);
void scriptKeys(std::string_view text);  // each byte as its character key
void scriptMousePress(int row, int column, int button = 0, std::uint8_t modifiers = 0);
void scriptMouseRelease(int row, int column, int button = 0);
void scriptMouseMove(int row, int column);              // with whatever buttons are held
void scriptClick(int row, int column, int button = 0);  // press and release
// Two clicks one tick apart: well within the double-click interval.
void scriptDoubleClick(int row, int column, int button = 0);
void scriptIdle(int ticks);
void scriptQuit();
void scriptPaste(std::string_view text);  // already the printable first line
void advanceTicks(Ticks ticks);           // moves the manual clock at once

}  // namespace tram::platform
