// Option S in the built program, in tmux: the setup screens before everything
// else, choice 7 ending with code 0 and the terminal given back, and choice 5
// writing the settings file that choice 6 then starts with.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/settings_file.h"
#include "support/temp_dir.h"
#include "support/test_state.h"
#include "support/tmux_session.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kVirtualInterface = {"TRAM_MPU=virtual", "TRAM_MIDI_OUT=none",
                                                    "TRAM_MIDI_IN=none", "TERM=xterm"};

class SetupInTmux : public test::TmuxTest<test::StateTest> {
  protected:
    SetupInTmux() : TmuxTest({"trambelo"}) {}
    // True only once the menu prompt is on the screen, so a test that goes on from here cannot
    // send its first key too early.
    bool startSetup() {
        return tmux.start(dir.path(), program_.string(), {"/s"}, kVirtualInterface) &&
               tmux.waitFor("Press the number of your choice:");
    }
    // Declared before tmux and so destroyed after it: the directory outlives the session that runs
    // in it.
    test::TempDir dir;
    test::TmuxSession tmux;
    fs::path program_ = test::builtProgram("trambelo");
};

TEST_F(SetupInTmux, ChoiceSevenEndsWithCodeZeroAndTheTerminalBack) {
    ASSERT_TRUE(startSetup()) << tmux.screen();
    tmux.send("7");
    ASSERT_TRUE(tmux.waitFor("EXIT=0")) << tmux.screen();
    const std::string screen = tmux.screen();
    ASSERT_NE(screen.find("icanon"), std::string::npos) << screen;
    // The search for "icanon" above also matches "-icanon", so the switched-off forms have to be
    // ruled out one by one. The space after "-echo" keeps longer names that begin the same way,
    // such as "-echoe", from matching.
    for (const char* off : {"-icanon", "-echo ", "-isig", "-icrnl", "-opost"})
        EXPECT_EQ(screen.find(off), std::string::npos) << off << "\n" << screen;
    EXPECT_FALSE(fs::exists(dir / "TRAMBELO.INI"));
}

TEST_F(SetupInTmux, SavedChangesAreWrittenAndTheProgramStarts) {
    ASSERT_TRUE(startSetup()) << tmux.screen();
    tmux.send("3");
    ASSERT_TRUE(tmux.waitFor("Current IRQ number is: 2")) << tmux.screen();
    // This 5 is the new IRQ number; the 5 sent after Enter is the menu choice that saves. The wait
    // for the menu in between keeps the two apart.
    tmux.send("5");
    ASSERT_TRUE(tmux.waitFor("Current IRQ number is: 5")) << tmux.screen();
    tmux.send("Enter");
    ASSERT_TRUE(tmux.waitFor("Press the number of your choice:"));
    tmux.send("5");
    ASSERT_TRUE(tmux.waitFor("Sure you want to save changes (y/n)?"));
    tmux.send("y");
    tmux.send("6");
    ASSERT_TRUE(tmux.waitFor("Track")) << tmux.screen();
    const std::string bytes = test::readFileText(dir / "TRAMBELO.INI");
    // The decoder gets a span over these bytes, so a short or overlong file stops the test here.
    ASSERT_EQ(bytes.size(), config::kSettingsFileSize);
    config::Configuration saved;
    config::decodeConfiguration(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), saved);
    EXPECT_EQ(saved.mpuIrq, 5);
    // The port was never touched in the menus, so saving one change must leave it at 0x330.
    EXPECT_EQ(saved.mpuPort, 0x330);
}

}  // namespace
}  // namespace tram::app
