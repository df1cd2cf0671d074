// File > Shell in the built program, in tmux: SHELL set to a script of the
// test's own (which tells what it was given) and to a real /bin/sh.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "store/track_table.h"
#include "support/temp_dir.h"
#include "support/test_state.h"
#include "support/tmux_session.h"
#include "workfile/work_file_writer.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;

class ShellInTmux : public test::TmuxTest<test::StateTest> {
  protected:
    ShellInTmux() : TmuxTest({"trambelo"}) {}
    // A song with one named track, as the program's writer writes it.
    std::string songBytes(const char* trackName) {
        EXPECT_TRUE(store::setTrackName(0, trackName));
        store::Event* e = store::allocateEventList(store::trackTable.tracks[0].events, 1);
        EXPECT_NE(e, nullptr);
        e[0] = {};
        e[0].status = 0x90;
        e[0].data1 = 60;
        e[0].data2 = 90;
        e[0].duration = 100;
        const std::vector<std::uint8_t> bytes = workfile::songBytes();
        return std::string(bytes.begin(), bytes.end());
    }
    void writeScript(const fs::path& path, const std::string& body) {
        test::writeFileText(path, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
    }
    bool start(const std::string& shell, const std::vector<std::string>& words) {
        return tmux.start(dir.path(), program_.string(), words,
                          {"TRAM_MPU=virtual", "TRAM_MIDI_OUT=none", "TRAM_MIDI_IN=none",
                           "TERM=xterm", "SHELL=" + shell}) &&
               tmux.waitFor("Piano");
    }
    // start.WRK with "Piano", new.WRK with "Organ" for the script to copy over it;
    // returns new.WRK's bytes, or nothing when the program did not start.
    std::string startWithReplacement(const std::string& scriptBody) {
        const std::string replacement = songBytes("Organ");
        store::resetTrackTable();
        test::writeFileText(dir / "start.WRK", songBytes("Piano"));
        test::writeFileText(dir / "new.WRK", replacement);
        writeScript(dir / "replacer", scriptBody);
        return start((dir / "replacer").string(), {"start"}) ? replacement : std::string();
    }
    void openShell() {
        tmux.send("M-f");
        ASSERT_TRUE(tmux.waitFor("Shell")) << tmux.screen();
        tmux.send("h");
    }
    // Back in the program: the menu bar and the track view are drawn again.
    void expectBack() {
        ASSERT_TRUE(tmux.waitFor("Piano")) << tmux.screen();
        EXPECT_NE(tmux.screen().find("File"), std::string::npos) << tmux.screen();
        // The interface came back with the song's settings sent again.
        EXPECT_EQ(tmux.screen().find("Lost contact"), std::string::npos) << tmux.screen();
    }
    static bool waitForFile(const fs::path& path, int milliseconds = 5000) {
        for (int waited = 0; waited < milliseconds; waited += 25) {
            if (fs::exists(path)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    test::TempDir dir;
    test::TmuxSession tmux;
    fs::path program_ = test::builtProgram("trambelo");
};

// The script reports its directory, how it was named and started, and the
// signal state it inherited (read by grep, which inherits it in turn: the shell
// itself blocks signals while it waits); then it ends, as "exit" would.
TEST_F(ShellInTmux, RunsTheShellHereWithDefaultSignalsAndComesBackWithUndoEmpty) {
    test::writeFileText(dir / "start.WRK", songBytes("Piano"));
    const fs::path script = dir / "my shell";
    writeScript(script,
                "pwd > seen.txt\necho \"$0|$#\" >> seen.txt\n"
                "grep -E '^Sig(Ign|Blk)' /proc/self/status >> seen.txt\n"
                "grep '^flags' /proc/$$/fdinfo/0 >> seen.txt\n"
                "ls /proc/$$/fd | sort -n | tr '\\n' ' ' >> seen.txt\n");
    ASSERT_TRUE(start(script.string(), {"start"})) << tmux.screen();
    // Something to undo: a cut of the whole song.
    tmux.send("C-F2");
    ASSERT_TRUE(tmux.waitFor("Cut")) << tmux.screen();
    tmux.send("Enter");
    tmux.send("M-e");
    ASSERT_TRUE(tmux.waitFor("Undo 'Cut'")) << tmux.screen();
    tmux.send("Escape");
    openShell();
    // The cut changed the song: the usual question first.
    ASSERT_TRUE(tmux.waitFor("Save it now?")) << tmux.screen();
    tmux.send("n");
    ASSERT_TRUE(waitForFile(dir / "seen.txt"));
    expectBack();
    const std::string seen = test::readFileText(dir / "seen.txt");
    EXPECT_EQ(seen.substr(0, seen.find('\n')), fs::canonical(dir.path()).string());
    EXPECT_NE(seen.find(script.string() + "|0\n"), std::string::npos) << seen;
    // Signals 32 and 33 belong to the C library, which sets them up in every program.
    const std::size_t ignored = seen.find("SigIgn:\t");
    ASSERT_NE(ignored, std::string::npos) << seen;
    EXPECT_EQ(std::stoull(seen.substr(ignored + 8, 16), nullptr, 16) & 0x7FFFFFFFull, 0u) << seen;
    EXPECT_NE(seen.find("SigBlk:\t0000000000000000"), std::string::npos) << seen;
    // The terminal reads block for the child, though the program's own do not.
    const std::size_t flags = seen.find("flags:\t");
    ASSERT_NE(flags, std::string::npos) << seen;
    EXPECT_EQ(
        std::stoul(seen.substr(flags + 7, seen.find('\n', flags) - flags - 7), nullptr, 8) & 04000u,
        0u)
        << seen;
    // Descriptors: the terminal three times and the script the shell reads, nothing of ours.
    const std::string fds = seen.substr(seen.rfind('\n') + 1);
    EXPECT_EQ(fds.substr(0, 6), "0 1 2 ") << seen;
    EXPECT_EQ(std::count(fds.begin(), fds.end(), ' '), 4) << seen;
    tmux.send("M-e");
    ASSERT_TRUE(tmux.waitFor("Copy")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("Undo 'Cut'"), std::string::npos) << tmux.screen();
}

TEST_F(ShellInTmux, AReplacedWorkFileIsOfferedAndLoadsWithoutTheSavingQuestion) {
    const std::string replacement = startWithReplacement("cp new.WRK start.WRK\n");
    ASSERT_FALSE(replacement.empty()) << tmux.screen();
    // A changed song, kept unsaved on the way out: Load's own check would ask again.
    tmux.send("C-F2");
    ASSERT_TRUE(tmux.waitFor("Cut")) << tmux.screen();
    tmux.send("Enter");
    openShell();
    ASSERT_TRUE(tmux.waitFor("Save it now?")) << tmux.screen();
    tmux.send("n");
    ASSERT_TRUE(tmux.waitFor("Your work file changed in the shell.  Re-load it?")) << tmux.screen();
    tmux.send("y");
    ASSERT_TRUE(tmux.waitFor("Organ")) << tmux.screen();
    EXPECT_FALSE(tmux.waitFor("Save it now?", 500)) << tmux.screen();
    EXPECT_EQ(test::readFileText(dir / "start.WRK"), replacement);
}

TEST_F(ShellInTmux, AnUntouchedWorkFileGivesNoQuestion) {
    test::writeFileText(dir / "start.WRK", songBytes("Piano"));
    const fs::path script = dir / "toucher";
    writeScript(script, "cat start.WRK > /dev/null; touch ran.txt\n");
    ASSERT_TRUE(start(script.string(), {"start"})) << tmux.screen();
    openShell();
    ASSERT_TRUE(waitForFile(dir / "ran.txt"));
    expectBack();
    EXPECT_FALSE(tmux.waitFor("Re-load it?", 500)) << tmux.screen();
}

TEST_F(ShellInTmux, TheScriptGetsTheWorkFileStemAsOneArgumentAndNothingElseRuns) {
    test::writeFileText(dir / "a;touch x.wrk", songBytes("Piano"));
    writeScript(dir / "TRAMSHEL.BAT", "printf '%s|' \"$#\" \"$1\" > got.txt\n");
    ASSERT_TRUE(start("/bin/sh", {"a;touch x.wrk"})) << tmux.screen();
    openShell();
    ASSERT_TRUE(tmux.waitFor("I found a TRAMSHEL.BAT file.  Run it?")) << tmux.screen();
    tmux.send("Enter");
    ASSERT_TRUE(waitForFile(dir / "got.txt"));
    expectBack();
    EXPECT_EQ(test::readFileText(dir / "got.txt"),
              "1|" + (fs::canonical(dir.path()) / "a;touch x").string() + "|");
    EXPECT_FALSE(fs::exists(dir / "x.wrk"));
    EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST_F(ShellInTmux, CtrlCReachesTheCommandInARealShellAndExitComesBack) {
    test::writeFileText(dir / "start.WRK", songBytes("Piano"));
    ASSERT_TRUE(start("/bin/sh", {"start"})) << tmux.screen();
    openShell();
    ASSERT_TRUE(tmux.waitFor("Enter 'exit' at the shell prompt to return to Trambelo"))
        << tmux.screen();
    tmux.type("sleep 30");
    tmux.send("Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux.send("C-c");
    tmux.type("touch back.txt");
    tmux.send("Enter");
    ASSERT_TRUE(waitForFile(dir / "back.txt", 5000)) << tmux.screen();
    tmux.type("exit");
    tmux.send("Enter");
    expectBack();
    const int pid = tmux.programPid();
    EXPECT_GT(pid, 0);
}

// A program that cannot start: the system's reason on the user's screen, one
// key, and back without an error box.
TEST_F(ShellInTmux, AShellThatCannotStartSaysWhyAndWaitsForOneKey) {
    test::writeFileText(dir / "start.WRK", songBytes("Piano"));
    const fs::path broken = dir / "broken";
    test::writeFileText(broken, "#!/nonexistent/interpreter\n");
    fs::permissions(broken, fs::perms::owner_all);
    ASSERT_TRUE(start(broken.string(), {"start"})) << tmux.screen();
    openShell();
    ASSERT_TRUE(tmux.waitFor("====> ERROR No such file or directory")) << tmux.screen();
    ASSERT_TRUE(tmux.waitFor("<Please press a key to continue>")) << tmux.screen();
    tmux.send("x");
    expectBack();
}

// The program is the script's parent: a TERM signal while the child runs ends it
// after the return, with no question about the file the script replaced.
TEST_F(ShellInTmux, ATermSignalDuringTheChildEndsTheProgramAfterwards) {
    const std::string replacement =
        startWithReplacement("cp new.WRK start.WRK\nkill -TERM $PPID\nsleep 0.3\n");
    ASSERT_FALSE(replacement.empty()) << tmux.screen();
    openShell();
    ASSERT_TRUE(tmux.waitFor("EXIT=")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("Re-load"), std::string::npos) << tmux.screen();
    EXPECT_EQ(test::readFileText(dir / "start.WRK"), replacement);
}

}  // namespace
}  // namespace tram::app
