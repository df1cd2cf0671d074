// The Note view in the real program, in tmux, driven by real SGR mouse reports: on an
// empty song, Alt-F6 opens it; a click puts the cursor on key 70 at Now 120 and Ins
// inserts a note there; a press on that note, a drag two keys down and eight columns
// right, "]" with the button held and the release move it and lengthen it; the
// saved song holds that one note, read back with `tramtool dump`.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_state.h"
#include "support/tmux_session.h"

namespace tram::test {
namespace {

namespace fs = std::filesystem;

std::string rowOf(const std::string& screen, int row) {
    std::size_t at = 0;
    for (int r = 0; r < row && at != std::string::npos; ++r) at = screen.find('\n', at) + 1;
    if (at == std::string::npos || at > screen.size()) return {};
    return screen.substr(at, screen.find('\n', at) - at);
}

// An SGR mouse report for 0-based screen cells: the button code, then column and row from 1.
std::string sgr(int code, int row, int column, bool isRelease = false) {
    return "\x1b[<" + std::to_string(code) + ";" + std::to_string(column + 1) + ";" +
           std::to_string(row + 1) + (isRelease ? "m" : "M");
}

constexpr int kLeft = 0;
constexpr int kLeftDrag = 32;  // motion with the left button held
constexpr const char* kHalfBlock = "\xe2\x96\x84";

class NoteViewInTmux : public TmuxTest<StateTest> {
  protected:
    NoteViewInTmux() : TmuxTest({"trambelo", "tramtool"}) {}
    // Waits until a screen row holds the text.
    bool waitForRow(int row, const std::string& text, int milliseconds = 5000) {
        for (int waited = 0; waited < milliseconds; waited += 25) {
            if (rowOf(tmux.screen(), row).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
    TempDir dir;
    TmuxSession tmux;
};

TEST_F(NoteViewInTmux, ClickInsertDragAndLengthenThenSave) {
    ASSERT_TRUE(
        tmux.start(dir.path(), builtProgram("trambelo").string(), {},
                   {"TRAM_MPU=virtual", "TRAM_MIDI_OUT=none", "TRAM_MIDI_IN=none", "TERM=xterm"}));
    ASSERT_TRUE(tmux.waitFor("Num Name", 10000)) << tmux.screen();
    tmux.send("M-F6");
    ASSERT_TRUE(tmux.waitFor("X=15    Track 1")) << tmux.screen();
    // Key 72 (C 6) on the view's top row, screen row 2.
    EXPECT_EQ(rowOf(tmux.screen(), 2).substr(1, 3), "C 6") << tmux.screen();

    tmux.type(sgr(kLeft, 4, 15));
    pause();
    tmux.type(sgr(kLeft, 4, 15, true));
    pause();
    tmux.send("IC");  // Ins
    ASSERT_TRUE(waitForRow(4, kHalfBlock)) << tmux.screen();

    tmux.type(sgr(kLeft, 4, 15));
    ASSERT_TRUE(tmux.waitFor("Duration=119")) << tmux.screen();
    tmux.type(sgr(kLeftDrag, 5, 19));
    pause();
    tmux.type(sgr(kLeftDrag, 6, 23));
    pause();
    tmux.type("]");
    ASSERT_TRUE(tmux.waitFor("Duration=134")) << tmux.screen();
    tmux.type(sgr(kLeft, 6, 23, true));
    ASSERT_TRUE(tmux.waitFor("X=15    Track 1")) << tmux.screen();
    EXPECT_NE(rowOf(tmux.screen(), 6).find(kHalfBlock), std::string::npos) << tmux.screen();
    EXPECT_EQ(rowOf(tmux.screen(), 4).find(kHalfBlock), std::string::npos) << tmux.screen();

    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Save As")) << tmux.screen();
    tmux.type("s");
    ASSERT_TRUE(tmux.waitFor("File Name")) << tmux.screen();
    tmux.type("accept");
    tmux.send("Enter");
    const fs::path file = dir.path() / "accept.WRK";
    for (int waited = 0; waited < 10000 && !fs::exists(file); waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(file)) << tmux.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string dump = commandOutput(shellQuoted(builtProgram("tramtool").string()) +
                                           " dump " + shellQuoted(file.string()));
    // Event lines are the only ones that start with a track number and a time.
    std::istringstream lines(dump);
    std::string line;
    std::vector<std::string> events;
    while (std::getline(lines, line))
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) != 0)
            events.push_back(line);
    ASSERT_EQ(events.size(), 1u) << dump;
    EXPECT_EQ(events[0], "0 240 91 68 64 134") << dump;
}

}  // namespace
}  // namespace tram::test
