// The built program in tmux against a hostile environment: a MIDI pipe whose reader leaves
// during play, a log pipe nobody reads, a mouse release that never comes, a terminal made
// too small while a dialog is open, and a multi-line paste.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "app/end_to_end_fixture.h"
#include "app/title_screen.h"
#include "support/small_file_system.h"

namespace tram::app {
namespace {

class HostileTerminal : public EndToEnd {
  protected:
    // The row of the current track (the one the arrow marks), or -1.
    int currentTrackRow() {
        for (int row = 2; row < 18; ++row)
            if (tmux.cellAt(row, 1) == "\u2192") return row;
        return -1;
    }
};

// Raw and log output into a named pipe whose reader exits while the song plays: the program
// lives on, says once where MIDI stopped and why, and a later SIGTERM still auto-saves.
TEST_F(HostileTerminal, AMidiPipeWhoseReaderLeavesStopsTheOutputAndNothingElse) {
    writeStartSong(true);
    for (const char* kind : {"raw", "log"}) {
        SCOPED_TRACE(kind);
        const fs::path fifo = dir / (std::string(kind) + "_out");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Close-on-exec: tmux, started from here, must not hold the pipe open too.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        test::TmuxSession pane;
        ASSERT_TRUE(pane.start(
            dir.path(), program_.string(), {"-b", "start.WRK"},
            {"TRAM_MPU=virtual", "TRAM_MIDI_OUT=" + std::string(kind) + ":" + fifo.string(),
             "TRAM_MIDI_IN=none", "TERM=xterm"}));
        ASSERT_TRUE(pane.waitFor("Bass", 10000)) << pane.screen();
        pane.send("Down Right Right Right Enter");  // a change: track 2 plays too
        ASSERT_TRUE(pane.waitFor("Bass            --------------- PLAY")) << pane.screen();
        pane.send("F4");
        ASSERT_TRUE(pane.waitFor("1:01:")) << pane.screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ::close(reader);
        EXPECT_TRUE(pane.waitFor("MIDI output stopped: " + fifo.string() + ": Broken pipe"))
            << pane.screen();
        const int pid = pane.programPid();
        ASSERT_GT(pid, 0) << "the program is still there";
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        EXPECT_TRUE(pane.waitFor("saved in " + (dir / "AUTOSAVE.WRK").string())) << pane.screen();
        EXPECT_TRUE(pane.waitFor("EXIT=0")) << pane.screen();
        EXPECT_TRUE(pane.waitFor("echoctl")) << pane.screen();  // the modes follow the exit code
        EXPECT_NE(pane.screen().find("icanon"), std::string::npos) << "the terminal is back";
        EXPECT_EQ(pane.screen().find("-icanon"), std::string::npos) << pane.screen();
        fs::remove(dir / "AUTOSAVE.WRK");
    }
}

// A quit signal with a changed song on a full disk: the closing text says where and why the
// auto-save failed, and the exit code says the work was lost.
TEST_F(HostileTerminal, AFailedAutoSaveOnASignalSaysWhyAndEndsWithOne) {
    test::SmallFileSystem disk(dir / "disk", "size=64k");
    ASSERT_TRUE(disk.isMounted()) << disk.whyNot();
    writeStartSong();
    fs::copy_file(dir / "start.WRK", dir / "disk" / "start.WRK");
    ASSERT_TRUE(
        tmux.start(dir / "disk", program_.string(), {"-b", "start.WRK"}, kVirtualInterface));
    ASSERT_TRUE(tmux.waitFor("Bass", 10000)) << tmux.screen();
    tmux.send("Down Right Right Right Enter");  // a change: track 2 plays
    ASSERT_TRUE(tmux.waitFor("Bass            --------------- PLAY")) << tmux.screen();
    test::writeFileText(dir / "disk" / "filler", std::string(64 * 1024, 'x'));  // now full
    const int pid = tmux.programPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(tmux.waitFor("EXIT=1")) << tmux.screen();
    std::string text = tmux.screen();  // the closing text may wrap at the screen's edge
    std::erase(text, '\n');
    EXPECT_NE(text.find("AUTOSAVE.WRK could not be written in " + (dir / "disk").string() +
                        ": No space left on device"),
              std::string::npos)
        << tmux.screen();
    EXPECT_FALSE(fs::exists(dir / "disk" / "AUTOSAVE.WRK"));
}

TEST_F(HostileTerminal, ALogPipeWithoutReaderDoesNotHoldStartUp) {
    const fs::path fifo = dir / "log_out";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(startProgram({}, {"TRAM_MPU=virtual", "TRAM_MIDI_OUT=log:" + fifo.string(),
                                  "TRAM_MIDI_IN=none", "TERM=xterm"}));
    // The title screen stands for its own two seconds first; the open adds no wait after it.
    const auto bound = std::chrono::milliseconds(kTitleWaitTicks * 1000 * 10 / 182 + 2000);
    ASSERT_TRUE(tmux.waitFor("Num Name", static_cast<int>(bound.count()))) << tmux.screen();
    EXPECT_LT(std::chrono::steady_clock::now() - start, bound);
    EXPECT_TRUE(tmux.waitFor("No such device or address")) << tmux.screen();
    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Quit"));
    tmux.send("q");
    expectTerminalGivenBack();
}

// A press whose release the terminal never sends, then Down: the cursor moves.
TEST_F(HostileTerminal, APressWithoutReleaseDoesNotHoldTheKeys) {
    ASSERT_TRUE(startProgram({}, kVirtualInterface));
    ASSERT_TRUE(tmux.waitFor("Num Name")) << tmux.screen();
    tmux.send("-H 1b 5b 3c 30 3b 31 30 3b 35 4d");  // left press at column 10, row 5 (track 3)
    for (int waited = 0; waited < 2000 && currentTrackRow() != 4; waited += 25)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_EQ(currentTrackRow(), 4) << tmux.screen();
    tmux.send("Down");
    for (int waited = 0; waited < 2000 && currentTrackRow() != 5; waited += 25)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(currentTrackRow(), 5) << tmux.screen();
}

// What is typed while "Terminal too small" shows reaches nothing, not even the dialog that
// the notice hides; the dialog is there as it was once the terminal is large again.
TEST_F(HostileTerminal, KeysWhileTheTerminalIsTooSmallAreDiscarded) {
    ASSERT_TRUE(startProgram({}, kVirtualInterface));
    ASSERT_TRUE(tmux.waitFor("Num Name")) << tmux.screen();
    tmux.send("M-m");
    ASSERT_TRUE(tmux.waitFor("Thru value..."));
    tmux.send("f");
    ASSERT_TRUE(tmux.waitFor("Enter value for From marker:")) << tmux.screen();
    tmux.resize(60, 20);
    ASSERT_TRUE(tmux.waitFor("Terminal too small")) << tmux.screen();
    tmux.type("77");
    tmux.send("Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.waitFor("Enter value for From marker:")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("77"), std::string::npos) << tmux.screen();
    tmux.send("Escape");
    ASSERT_TRUE(tmux.waitFor("1:01:000\u25c4From")) << tmux.screen();
}

// "abc\nxyz" pasted into a name field gives "abc" and nothing more; pasted into the Track
// view it does nothing at all.
TEST_F(HostileTerminal, APasteFillsANameFieldAndNeverRunsAsKeys) {
    ASSERT_TRUE(startProgram({}, kVirtualInterface));
    ASSERT_TRUE(tmux.waitFor("Num Name")) << tmux.screen();
    tmux.send("Right");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tmux.send("Enter");  // edits track 1's name
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux.paste("abc\nxyz");
    tmux.send("Enter");
    ASSERT_TRUE(tmux.waitFor("  1 abc ")) << tmux.screen();

    const std::string before = tmux.screen();
    tmux.paste("abc\nxyz");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(tmux.screen(), before);
    EXPECT_EQ(tmux.screen().find("xyz"), std::string::npos) << tmux.screen();
}

}  // namespace
}  // namespace tram::app
