// What a new user meets first, run in tmux against the built program: the start-up MIDI line
// whole on the message line (and the full text on standard error after the terminal is back),
// --help, --version and the hint behind an unknown option, a directory named on the command
// line, and the refusals of a terminal that cannot place the cursor or stays below 80x25.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_state.h"
#include "support/tmux_session.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;

// Runs `env ENV... trambelo WORDS...` in a private tmux pane of the given size until it ends;
// the pane's whole text then, wrapped lines joined, with the scrollback.
std::string runToTheEnd(const fs::path& directory, const fs::path& program, int rows,
                        const std::vector<std::string>& env,
                        const std::vector<std::string>& words) {
    static int counter = 0;
    const std::string socket =
        "tram-fc-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const std::string base = "tmux -L " + socket + " -f /dev/null";
    std::string line = "cd " + test::shellQuoted(directory.string()) + " && env";
    for (const auto& e : env) line += " " + test::shellQuoted(e);
    line += " " + test::shellQuoted(program.string());
    for (const auto& w : words) line += " " + test::shellQuoted(w);
    line += "; echo EXIT=$?; sleep 600";
    const std::string session = base + " new-session -d -x 80 -y " + std::to_string(rows) +
                                " -s t " + test::shellQuoted(line) + " >/dev/null 2>&1";
    if (std::system(session.c_str()) != 0) return "(tmux did not start)";
    std::string text;
    for (int i = 0; i < 400 && text.find("EXIT=") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        text = test::commandOutput(base + " capture-pane -p -J -S -200 -t t");
    }
    std::system((base + " kill-server >/dev/null 2>&1").c_str());
    return text;
}

class FirstContact : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        ASSERT_TRUE(test::isTmuxInstalled()) << "tmux is not installed";
        program_ = fs::path(TRAM_BINARY_DIR) / "trambelo";
        ASSERT_TRUE(fs::exists(program_)) << "trambelo is not built in " << TRAM_BINARY_DIR;
        fs::create_directories(dir / "config");
    }
    bool start(const std::vector<std::string>& words, std::vector<std::string> env) {
        env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
        return tmux.start(dir.path(), program_.string(), words, env);
    }
    // The screen with wrapped lines joined again (a full 80-column line has no blank behind it).
    std::string joinedScreen() {
        std::string text = tmux.screen();
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
        return text;
    }
    std::string run(const std::vector<std::string>& env, const std::vector<std::string>& words) {
        return runToTheEnd(dir.path(), program_, 25, env, words);
    }
    std::string lastRow() {
        std::string text = tmux.screen();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }
    void quit() {
        tmux.send("M-f");
        ASSERT_TRUE(tmux.waitFor("Quit"));
        tmux.send("q");
        ASSERT_TRUE(tmux.waitFor("EXIT=0"));
    }
    test::TempDir dir;
    test::TmuxSession tmux;
    fs::path program_;
};

// No JACK server of that name and nothing saved: on this machine (no ALSA sequencer) MIDI
// goes nowhere; wherever it goes, the line is whole on the 80-column message line.
TEST_F(FirstContact, TheStartUpMidiLineIsWholeOnTheMessageLine) {
    ASSERT_TRUE(start(
        {}, {"TERM=xterm", "JACK_DEFAULT_SERVER=tram_nobody_here", "JACK_NO_START_SERVER=1"}));
    std::string line;
    for (int i = 0; i < 200 && line.rfind("MIDI", 0) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        line = lastRow();
    }
    EXPECT_EQ(line.rfind("MIDI", 0), 0u) << line;
    EXPECT_TRUE(line.ends_with(".")) << line;  // not cut at the edge
    EXPECT_LE(line.size(), 80u);
    const bool isNowhere = line.find("nowhere") != std::string::npos;
    if (isNowhere) {
        EXPECT_EQ(line,
                  "MIDI goes nowhere: no ALSA sequencer or JACK server was found (README, MIDI).");
    }
    quit();
    if (isNowhere) {
        EXPECT_NE(joinedScreen().find("MIDI goes nowhere: no ALSA sequencer or JACK server was "
                                      "found (set TRAM_MIDI_OUT to alsa, alsa:CLIENT:PORT, jack, "
                                      "jack:PORT, synth, raw:PATH or log:PATH)."),
                  std::string::npos)
            << tmux.screen();
    }
}

TEST_F(FirstContact, HelpListsEveryOptionLetterAndVersionSaysWhich) {
    const std::string help = run({"TERM=xterm"}, {"--help"});
    EXPECT_NE(help.find("Usage: trambelo [options] [workfile]"), std::string::npos) << help;
    for (const char* letter : {"\n  B ", "\n  C ", "\n  D ", "\n  Hn ", "\n  M ", "\n  O ",
                               "\n  R ", "\n  S ", "\n  X "})
        EXPECT_NE(help.find(letter), std::string::npos) << letter + 1;
    EXPECT_NE(help.find("README.md"), std::string::npos);
    EXPECT_NE(help.find("\nEXIT=0"), std::string::npos) << help;

    const std::string version = run({"TERM=xterm"}, {"-b", "--version"});
    EXPECT_EQ(version.rfind("trambelo 2.0\nEXIT=0\n", 0), 0u) << version;
}

TEST_F(FirstContact, AnUnknownOptionNamesItsLetterAndTheHelp) {
    const std::string text = run({"TERM=xterm"}, {"-q"});
    EXPECT_EQ(text.rfind("Unknown option: q\nTry 'trambelo --help'.\nEXIT=1\n", 0), 0u) << text;
}

TEST_F(FirstContact, ADirectoryOnTheCommandLineIsNamedAsOne) {
    fs::create_directories(dir / "songs");
    ASSERT_TRUE(start({"songs"}, {"TERM=xterm", "TRAM_MPU=none"}));
    ASSERT_TRUE(tmux.waitFor("CANNOT FIND AN MPU-401"));
    tmux.send("x");
    ASSERT_TRUE(tmux.waitFor("songs is a directory")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("Cannot open file"), std::string::npos);
    tmux.send("Enter");
    ASSERT_TRUE(tmux.waitFor("<NoName>")) << tmux.screen();  // the empty song
    quit();
}

TEST_F(FirstContact, ATerminalThatCannotPlaceTheCursorIsRefused) {
    struct Case {
        std::vector<std::string> env;
        const char* named;
    };
    for (const Case& c :
         {Case{{"TERM=dumb"}, "The terminal type is \"dumb\" (TERM=dumb)"},
          Case{{"-u", "TERM", "-u", "TRAM_TERM"}, "The terminal type is not set"}}) {
        const std::string text = run(c.env, {});
        EXPECT_EQ(text.rfind(c.named, 0), 0u) << text;
        EXPECT_NE(text.find("\nEXIT=1\n"), std::string::npos) << text;
    }
}

// tmux does not honour the window-size request, so an 80x24 pane stays small and start-up
// refuses after its short wait (the honoured request is tested on a pseudo terminal).
TEST_F(FirstContact, An80By24TerminalThatDoesNotGrowIsRefused) {
    const std::string text = runToTheEnd(dir.path(), program_, 24, {"TERM=xterm"}, {});
    EXPECT_EQ(text.rfind("The terminal has 80 columns and 24 rows; Trambelo needs at least 80 "
                         "columns and 25 rows: resize the window to at least 80\u00d725.\nEXIT=1\n",
                         0),
              0u)
        << text;
}

}  // namespace
}  // namespace tram::app
