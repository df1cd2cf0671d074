// The fixture of the tests that run the built program in tmux and drive it by keys: a
// directory of its own, a song written by the project's writer, the status window's
// transport mark and the check that the terminal was given back.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "store/track_table.h"
#include "support/temp_dir.h"
#include "support/test_state.h"
#include "support/tmux_session.h"
#include "workfile/work_file_writer.h"

namespace tram::app {

namespace fs = std::filesystem;

inline const std::vector<std::string> kVirtualInterface = {"TRAM_MPU=virtual", "TRAM_MIDI_OUT=none",
                                                           "TRAM_MIDI_IN=none", "TERM=xterm"};
inline const std::vector<std::string> kNoInterface = {"TRAM_MPU=none", "TERM=xterm"};

class EndToEnd : public test::TmuxTest<test::StateTest> {
  protected:
    EndToEnd() : TmuxTest({"trambelo"}) {}
    // Two named tracks, the first one playing, written by the project's writer.
    void writeStartSong(bool isFirstLooped = false) {
        ASSERT_TRUE(store::setTrackName(0, "Piano"));
        ASSERT_TRUE(store::setTrackName(1, "Bass"));
        store::trackTable.tracks[0].flags = isFirstLooped ? store::kTrackLoop : 0;
        store::Event* e = store::allocateEventList(store::trackTable.tracks[0].events, 3);
        ASSERT_NE(e, nullptr);
        for (int i = 0; i < 3; ++i) {
            e[i] = {};
            e[i].time = static_cast<std::uint32_t>(i * 120);
            e[i].status = 0x90;
            e[i].data1 = static_cast<std::uint8_t>(60 + i);
            e[i].data2 = 90;
            e[i].duration = 100;
        }
        const std::vector<std::uint8_t> bytes = workfile::songBytes();
        startBytes_.assign(bytes.begin(), bytes.end());
        test::writeFileText(dir / "start.WRK", startBytes_);
    }
    bool startProgram(const std::vector<std::string>& words, const std::vector<std::string>& env) {
        return tmux.start(dir.path(), program_.string(), words, env);
    }
    // The screen row of track t (0-based) while the view shows tracks from 0.
    std::string trackRow(int track) {
        const std::string screen = tmux.screen();
        std::size_t at = 0;
        for (int row = 0; row < 2 + track && at != std::string::npos; ++row)
            at = screen.find('\n', at) + 1;
        return screen.substr(at, screen.find('\n', at) - at);
    }
    // The status window's transport letter: "P" while playing.
    std::string transportMark() { return tmux.cellAt(21, 47); }
    bool waitForTransport(const std::string& mark) {
        for (int waited = 0; waited < 5000; waited += 25) {
            if (transportMark() == mark) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    // Terminal modes the program changes, back as a shell has them.
    void expectTerminalGivenBack() {
        ASSERT_TRUE(tmux.waitFor("EXIT=0"));
        // The shell prints the modes just after the exit code: wait for their last line.
        ASSERT_TRUE(tmux.waitFor("echoctl")) << tmux.screen();
        const std::string screen = tmux.screen();
        ASSERT_NE(screen.find("icanon"), std::string::npos) << screen;
        for (const char* off : {"-icanon", "-echo ", "-isig", "-icrnl", "-opost"})
            EXPECT_EQ(screen.find(off), std::string::npos) << off << "\n" << screen;
    }
    test::TempDir dir;
    test::TmuxSession tmux;
    fs::path program_ = test::builtProgram("trambelo");
    std::string startBytes_;
};

}  // namespace tram::app
