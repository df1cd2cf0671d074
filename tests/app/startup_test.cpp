/*
 * Tests the parts of program start that need no terminal: option handling after the settings are
 * read, the list of start-up steps, the move to the configured directory, and remembering the
 * start directory. These work on process-wide state, so the fixture changes the current directory
 * and the environment before a test and puts the directory and PATH back after it. Results are
 * read from the exit code, the captured streams and messages, and the global start-up and settings
 * objects.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/start_directory.h"
#include "app/support_files.h"
#include "config/settings_file.h"
#include "platform/exit_handlers.h"
#include "support/temp_dir.h"
#include "support/test_state.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;

// Runs in a temporary current directory with no support files reachable
// except those the test puts there.
class Startup : public test::StateTest {
  protected:
    void SetUp() override {
        StateTest::SetUp();
        oldCwd_ = fs::current_path();
        // getenv returns null for an unset variable, and a string must not be built from null.
        if (const char* p = std::getenv("PATH")) oldPath_ = p;
        fs::create_directory(dir / "start");
        fs::create_directory(dir / "songs");
        fs::current_path(dir / "start");
        ::setenv("PATH", (dir / "no-such").c_str(), 1);
        ::unsetenv(kSupportPathVariable);
    }
    void TearDown() override {
        resetExitHandlers();
        // The process leaves the temporary directory here, before the member dir is destroyed
        // along with the fixture.
        fs::current_path(oldCwd_);
        ::setenv("PATH", oldPath_.c_str(), 1);
        StateTest::TearDown();
    }
    void writeSettings(const config::Configuration& c) {
        auto bytes = config::encodeConfiguration(c);
        // Building the string from two iterators keeps zero bytes in the encoded settings, where a
        // C string would end at the first.
        test::writeFileText(dir / "start" / "TRAMBELO.INI",
                            std::string(bytes.begin(), bytes.end()));
    }
    // The first word is the program name, as in main, so the call with "-bq" and "song" passes a
    // count of 3.
    int run(std::vector<const char*> words) {
        return runProgram(static_cast<int>(words.size()), words.data());
    }
    test::TempDir dir;
    fs::path oldCwd_;
    std::string oldPath_;
};

TEST_F(Startup, UnknownOptionEndsWithCodeOneAfterTheSettingsWereRead) {
    config::Configuration c;
    c.mpuIrq = 5;
    writeSettings(c);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // The letters of one option word are taken in turn: b is accepted and sets isSpaceNotPlay,
    // then q is refused and the run ends with 1.
    int code = run({"trambelo", "-bq", "song"});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unknown option: q\a\nTry 'trambelo --help'.\n");
    EXPECT_EQ(out, "");  // nothing after the options ran
    EXPECT_EQ(config::settingsFile.config.mpuIrq, 5);
    EXPECT_TRUE(startup.isSpaceNotPlay);
    EXPECT_TRUE(startup.startDirectory.empty());
}

// Everything else needs the terminal (the whole program runs under tmux in the
// end-to-end tests); these steps are the subsystems not in the program yet.
TEST_F(Startup, OnlyTheSubsystemsNotBuiltYetAreNotJoined) {
    const std::vector<std::string_view> missing = stepsNotJoined();
    // Every step has joined.
    EXPECT_EQ(missing, std::vector<std::string_view>{});
    // Pins both ends of the list, so a step put before the first or after the command loop fails
    // here.
    EXPECT_EQ(startupSteps().front().name, "remember the program path");
    EXPECT_EQ(startupSteps().back().name, "run the command loop");
}

// Each case: the configured text, whether the move happens, and the error.
struct DirectoryCase {
    const char* label;
    std::string configured;  // "@" stands for the test's songs directory
    bool moves;
    const char* error;  // nullptr: no message
};
const DirectoryCase kDirectoryCases[] = {
    {"empty stays", "", false, nullptr},
    {"spaces only stay", "   ", false, nullptr},
    {"posix path with spaces around", "  @  ", true, nullptr},
    {"trailing slash", "@/", true, nullptr},
    {"missing directory", "@/nope", false, "Invalid directory"},
    {"dos drive and backslash", "C:\\SONGS", false, "Invalid directory"},
    {"dos drive alone", "D:", false, "Invalid directory"},
};

TEST_F(Startup, DefaultDirectory) {
    for (const auto& c : kDirectoryCases) {
        // A case that moves would leave the next one in the songs directory, so both the directory
        // and the messages are reset for each case.
        fs::current_path(dir / "start");
        test::resetCapturedMessages();
        std::string text = c.configured;
        // The temporary path is known only at run time. "@/nope" becomes the songs path followed
        // by /nope, while a text without @ is used as it stands.
        if (auto at = text.find('@'); at != std::string::npos)
            text.replace(at, 1, (dir / "songs").string());
        EXPECT_EQ(changeToDefaultDirectory(text), c.moves) << c.label;
        EXPECT_EQ(fs::current_path(), c.moves ? dir / "songs" : dir / "start") << c.label;
        if (c.error == nullptr) {
            EXPECT_TRUE(test::capturedMessages().empty()) << c.label;
        } else {
            ASSERT_EQ(test::capturedMessages().size(), 1u) << c.label;
            EXPECT_EQ(test::capturedMessages()[0].main, c.error) << c.label;
            // The detail is the text without its leading spaces. Each case with an error has a
            // non-space character; for a blank text the search would give npos and substr would
            // throw.
            EXPECT_EQ(test::capturedMessages()[0].detail, text.substr(text.find_first_not_of(' ')))
                << c.label;
        }
    }
}

TEST_F(Startup, UnreadableStartDirectoryRegistersNothing) {
    fs::create_directory(dir / "doomed");
    fs::current_path(dir / "doomed");
    // POSIX lets a process stay in a removed directory, but asking for its path then fails. That
    // failure must come back as false, not as an exception.
    fs::remove(dir / "doomed");
    EXPECT_FALSE(rememberStartDirectory());
    EXPECT_TRUE(startup.startDirectory.empty());
}

}  // namespace
}  // namespace tram::app
