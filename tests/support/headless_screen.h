// The headless terminal: an 80x25 cell array that reads the frames the screen
// layer writes, the way a terminal would (cursor moves, colour sequences, UTF-8
// characters), so screen tests check what a user would see. Bytes it does not
// understand are recorded as problems, which ScreenTest turns into failures.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_cell.h"
#include "screen/screen_output.h"
#include "support/test_state.h"

namespace tram::test {

struct HeadlessTerminal {
    std::array<platform::Cell, platform::kScreenCells> cells{};
    int row = 0;
    int column = 0;
    std::uint8_t attribute = 0x07;  // the attribute the colour sequences so far give
    bool isMonochrome = false;      // how colour sequences turn back into attributes
    bool isCursorVisible = true;
    int cursorShape = 0;  // last CSI n SP q parameter; 0 none yet
    int frames = 0;       // writes received
    int bells = 0;
    std::size_t bytes = 0;  // bytes received in all writes
    std::string lastFrame;
    std::vector<std::string> problems;
};

HeadlessTerminal& headlessTerminal();
// Feeds bytes as if written to the terminal (the frame sink calls this).
void feedHeadlessTerminal(std::string_view bytes);
// Blank terminal, no frames counted; the screen layer's frames come here.
void attachHeadlessTerminal(bool isMonochrome = false);

// Starts the screen layer on the headless terminal. Returns the root window.
screen::Window* startHeadlessScreen(const screen::TermChoice& choice = {});

// What the terminal shows: a row as code page 437 text (or as the UTF-8 a user
// would copy from the terminal), the whole screen as 25 lines, one cell's parts.
std::string screenRowText(int row);
std::string screenRowUtf8(int row);
std::string screenText();
std::uint8_t screenCharacter(int row, int column);
std::uint8_t screenAttribute(int row, int column);

// A StateTest whose screen is the headless terminal, started in the Linux default mode.
class ScreenTest : public StateTest {
  protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace tram::test
