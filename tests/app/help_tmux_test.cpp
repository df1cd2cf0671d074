// Help in the built program under tmux: F1 and Shift-F1 from a menu item and
// from the Track view, and a help file that is missing or damaged.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kNoInterface = {"TRAM_MPU=none", "TERM=xterm"};

class HelpInTmux : public test::TmuxTest<> {
  protected:
    HelpInTmux() : TmuxTest({"trambelo", "TRAMBELO.HLP"}) {}
    // Starts the program past the no-interface banner, in the Track view.
    void start(const fs::path& program) {
        ASSERT_TRUE(tmux.start(dir.path(), program.string(), {}, kNoInterface));
        ASSERT_TRUE(tmux.waitFor("CANNOT FIND AN MPU-401"));
        tmux.send("x");
        ASSERT_TRUE(tmux.waitFor("Num Name            Name2"));
    }
    std::string row(int r) {
        const std::string screen = tmux.screen();
        std::size_t at = 0;
        for (int i = 0; i < r && at != std::string::npos; ++i) at = screen.find('\n', at) + 1;
        return at == std::string::npos ? std::string()
                                       : screen.substr(at, screen.find('\n', at) - at);
    }
    // Waits until the screen stops changing, and returns it.
    std::string settledScreen() {
        std::string last = tmux.screen();
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string now = tmux.screen();
            if (now == last) return now;
            last = now;
        }
        return last;
    }
    void quit() {
        tmux.send("M-f");
        ASSERT_TRUE(tmux.waitFor("Quit"));
        tmux.send("q");
        ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.screen();
    }
    // From the File menu with Load highlighted, the help key shows FILE LOAD;
    // Escape gives back the menu exactly as it was.
    void helpOnFileLoad(const std::string& helpKey) {
        start(program_);
        tmux.send("M-f");
        ASSERT_TRUE(tmux.waitFor("Save As..."));
        tmux.send("Down");
        tmux.send("Down");
        const std::string menu = settledScreen();
        tmux.send(helpKey);
        ASSERT_TRUE(tmux.waitFor(" FILE LOAD ")) << tmux.screen();
        EXPECT_NE(row(0).find(" FILE LOAD "), std::string::npos) << tmux.screen();
        EXPECT_NE(tmux.screen().find("Load reads a work file"), std::string::npos);
        tmux.send("Escape");
        for (int i = 0; i < 100 && tmux.screen().find(" FILE LOAD ") != std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(settledScreen(), menu);
        tmux.send("Escape");
        quit();
    }
    test::TempDir dir;
    test::TmuxSession tmux;
    const fs::path program_ = test::builtProgram("trambelo");
};

TEST_F(HelpInTmux, F1OnAMenuItemShowsItsTopicAndEscapeGivesTheMenuBack) {
    helpOnFileLoad("F1");
}

TEST_F(HelpInTmux, ShiftF1DoesTheSame) {
    helpOnFileLoad("S-F1");
}

TEST_F(HelpInTmux, F1InTheTrackViewShowsTrackViewAndF1InsideHelpDoesNothing) {
    start(program_);
    const std::string view = settledScreen();
    tmux.send("F1");
    ASSERT_TRUE(tmux.waitFor(" TRACK VIEW ")) << tmux.screen();
    const std::string page = settledScreen();
    tmux.send("F1");
    tmux.send("S-F1");
    EXPECT_EQ(settledScreen(), page);
    tmux.send("Escape");
    for (int i = 0; i < 100 && tmux.screen().find(" TRACK VIEW ") != std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(settledScreen(), view);
    quit();
}

TEST_F(HelpInTmux, AMissingHelpFileIsReportedAndTheProgramGoesOn) {
    // A copy of the program with no help file beside it, and none on the way.
    fs::create_directory(dir / "bin");
    fs::copy_file(program_, dir / "bin" / "trambelo");
    start(dir / "bin" / "trambelo");
    tmux.send("F1");
    ASSERT_TRUE(tmux.waitFor("Cannot access help file")) << tmux.screen();
    tmux.send("Enter");
    for (int i = 0; i < 100 && tmux.screen().find("Cannot access") != std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(tmux.screen().find("Cannot access"), std::string::npos);
    quit();
}

// A damaged file in the current directory is found before the good one.
TEST_F(HelpInTmux, ADamagedHelpFileShowsWhatItCanOrIsReported) {
    const std::string whole = test::readFileText(fs::path(TRAM_BINARY_DIR) / "TRAMBELO.HLP");
    ASSERT_GT(whole.size(), 3000u);
    std::string overwritten = whole;
    std::fill(overwritten.begin() + 2, overwritten.begin() + 2000, '\xff');
    for (const std::string& damaged :
         {whole.substr(0, 1), whole.substr(0, whole.size() / 2), overwritten}) {
        test::writeFileText(dir / "TRAMBELO.HLP", damaged);
        test::TmuxSession session;
        ASSERT_TRUE(session.start(dir.path(), program_.string(), {}, kNoInterface));
        ASSERT_TRUE(session.waitFor("CANNOT FIND AN MPU-401"));
        session.send("x");
        ASSERT_TRUE(session.waitFor("Num Name"));
        session.send("F1");
        for (int i = 0; i < 6; ++i) session.send("x");  // pages go on; lists ignore it
        session.send("Escape");
        // Whatever help showed, the program answers the menu key again.
        session.send("M-f");
        EXPECT_TRUE(session.waitFor("Save As...")) << damaged.size() << "\n" << session.screen();
        session.send("q");
        EXPECT_TRUE(session.waitFor("EXIT=0")) << damaged.size() << "\n" << session.screen();
    }
}

}  // namespace
}  // namespace tram::app
