// The Event view in the real program, in tmux: opening it on a two-track song, editing two
// fields and saving, read back with `tramtool dump`; and playing with the view open until the
// song ends by itself, with MIDI going to a log file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "store/track_table.h"
#include "support/temp_dir.h"
#include "support/test_state.h"
#include "support/tmux_session.h"
#include "workfile/work_file_writer.h"

namespace tram::test {
namespace {

namespace fs = std::filesystem;

// The screen row (0-based) of a capture, as text.
std::string rowOf(const std::string& screen, int row) {
    std::size_t at = 0;
    for (int r = 0; r < row && at != std::string::npos; ++r) at = screen.find('\n', at) + 1;
    if (at == std::string::npos || at > screen.size()) return {};
    return screen.substr(at, screen.find('\n', at) - at);
}

class EventViewInTmux : public TmuxTest<StateTest> {
  protected:
    EventViewInTmux() : TmuxTest({"trambelo", "tramtool"}) {}
    void SetUp() override {
        TmuxTest::SetUp();
        // Track 1: a note at 0 (key 60, velocity 100, 120 ticks); track 2: controller 7 = 90
        // at 480.
        put(0, {0, 0x90, 60, 100, 120});
        put(1, {480, 0xB0, 7, 90, 0});
        store::computeSongEnd();
        const std::vector<std::uint8_t> bytes = workfile::songBytes();
        std::ofstream(dir.path() / "two.WRK", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    static void put(int track, const store::Event& e) {
        store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(track)];
        ASSERT_TRUE(store::insertEvent(t.events, t.events.count, e));
        t.flags = 0;  // playing
    }
    // Starts the program on the song and opens the Event view with track 2 selected and
    // track 1 current.
    void openEventView(const std::vector<std::string>& env) {
        ASSERT_TRUE(tmux.start(dir.path(), builtProgram("trambelo").string(), {"two.WRK"}, env));
        ASSERT_TRUE(tmux.waitFor("Num Name", 10000)) << tmux.screen();
        ASSERT_TRUE(tmux.waitFor("two")) << tmux.screen();
        tmux.send("Down");
        tmux.type(",");
        tmux.send("Up");
        tmux.send("C-F6");
        ASSERT_TRUE(tmux.waitFor("EndAll")) << tmux.screen();
    }
    // The status window's transport mark: 'P' while playing (screen row 21, column 47).
    bool waitForTransport(char mark, int milliseconds) {
        for (int waited = 0; waited < milliseconds; waited += 25) {
            if (tmux.cellAt(21, 47) == std::string(1, mark)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    TempDir dir;
    TmuxSession tmux;
};

TEST_F(EventViewInTmux, OpensMergedEditsTwoFieldsAndSaves) {
    openEventView({"TRAM_MPU=virtual", "TRAM_MIDI_OUT=none", "TRAM_MIDI_IN=none", "TERM=xterm"});
    const std::string screen = tmux.screen();
    EXPECT_NE(rowOf(screen, 2).find("  1   1      1:01:000  Note    C 5 100   120"),
              std::string::npos)
        << screen;
    EXPECT_NE(rowOf(screen, 3).find("  2   1      2:01:000  Contrl    7  90"), std::string::npos)
        << screen;
    EXPECT_NE(rowOf(screen, 4).find("2:01:000  EndAll"), std::string::npos) << screen;
    // The View menu's check mark stands at Events now.
    tmux.send("M-v");
    ASSERT_TRUE(tmux.waitFor("Measures")) << tmux.screen();
    const std::string menu = tmux.screen();
    for (int row = 0; row < 25; ++row) {
        const std::string line = rowOf(menu, row);
        const bool isChecked = line.find("\xe2\x88\x9a") != std::string::npos;
        if (line.find("Events") != std::string::npos) {
            EXPECT_TRUE(isChecked) << menu;
        }
        if (line.find("Tracks") != std::string::npos) {
            EXPECT_FALSE(isChecked) << menu;
        }
    }
    tmux.send("Escape");
    for (int waited = 0; waited < 5000 && tmux.screen().find("Measures") != std::string::npos;
         waited += 25)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    for (int i = 0; i < 5; ++i) tmux.send("Right");
    tmux.type("]");
    tmux.send("Down");
    tmux.type("-");
    ASSERT_TRUE(tmux.waitFor("7  89")) << tmux.screen();
    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Save As")) << tmux.screen();
    tmux.type("s");
    const std::string quoted = shellQuoted(builtProgram("tramtool").string()) + " dump " +
                               shellQuoted((dir.path() / "two.WRK").string());
    std::string dump;
    for (int waited = 0; waited < 10000; waited += 50) {
        dump = commandOutput(quoted);
        if (dump.find("1 480 b0 7 89 0") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(dump.find("0 0 90 60 110 120"), std::string::npos) << dump;
    EXPECT_NE(dump.find("1 480 b0 7 89 0"), std::string::npos) << dump;
}

TEST_F(EventViewInTmux, PlayingWithTheViewOpenEndsByItself) {
    const fs::path log = dir.path() / "out.log";
    openEventView({"TRAM_MPU=virtual", "TRAM_MIDI_OUT=log:" + log.string(), "TRAM_MIDI_IN=none",
                   "TERM=xterm"});
    tmux.send("F4");
    ASSERT_TRUE(waitForTransport('P', 5000)) << tmux.screen();
    // 480 ticks at 5 ms; then All End stops it, with no key pressed.
    ASSERT_TRUE(waitForTransport(' ', 20000)) << tmux.screen();
    EXPECT_NE(tmux.screen().find("2:01:000  EndAll"), std::string::npos) << tmux.screen();
    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Quit")) << tmux.screen();
    tmux.type("q");
    ASSERT_TRUE(tmux.waitFor("EXIT=", 10000)) << tmux.screen();
    std::ifstream in(log);
    const std::string logged((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("B0 07 5A"), std::string::npos) << logged;
}

}  // namespace
}  // namespace tram::test
