// The start-up line fits the 80-column message line whatever it names, while the whole text
// stays available; only an unasked "nowhere" is kept for standard error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/midi_system.h"
#include "support/temp_dir.h"
#include "support/test_state.h"

namespace tram::platform {
namespace {

class MidiStartLine : public test::StateTest {
  protected:
    // Sets the configuration home to the test's own empty directory, so that a ports file saved by
    // the user cannot take part.
    void SetUp() override {
        StateTest::SetUp();
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    }
    void TearDown() override {
        // The MIDI system is stopped while the directory holding its log still exists: dir is
        // destroyed with the fixture, after TearDown.
        stopMidiSystem();
        for (const char* v :
             {"TRAM_MIDI_OUT", "TRAM_MIDI_IN", "XDG_CONFIG_HOME", "JACK_DEFAULT_SERVER"})
            unsetenv(v);
        StateTest::TearDown();
    }
    test::TempDir dir;
};

TEST_F(MidiStartLine, ALongLogPathIsCutInTheMiddleAndKeepsTheFileName) {
    // One directory name of 90 characters is already wider than the 80 columns, so the line has to
    // be cut however short the temporary path is.
    const std::string deep = (dir / std::string(90, 'd')).string();
    std::filesystem::create_directories(deep);
    const std::string path = deep + "/midi.log";
    setenv("TRAM_MIDI_OUT", ("log:" + path).c_str(), 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    EXPECT_EQ(startMidiSystem(), "MIDI goes to the log file " + path + ".");
    const std::string line = midiStartLine(80);
    EXPECT_EQ(line.size(), 80u);
    EXPECT_EQ(line.rfind("MIDI goes to the log", 0), 0u) << line;
    EXPECT_NE(line.find("..."), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("d/midi.log.")) << line;  // the file's own name stays
    EXPECT_EQ(midiNowhereNotice(), "");
}

TEST_F(MidiStartLine, NowhereIsShortOnScreenAndWholeForStandardError) {
    // With the process id in the name, no running server is likely to answer to it, and the
    // connection fails even where JACK is in use.
    setenv("JACK_DEFAULT_SERVER", ("tram_absent_" + std::to_string(getpid())).c_str(), 1);
    setenv("TRAM_MIDI_OUT", "jack", 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    const std::string whole = startMidiSystem();
    EXPECT_GT(whole.size(), 80u);
    // This line has its own short wording; it is not the whole text with dots in its middle.
    EXPECT_EQ(midiStartLine(80), "MIDI goes nowhere: no JACK server running (README, MIDI).");
    EXPECT_EQ(midiNowhereNotice(), whole);
}

TEST_F(MidiStartLine, AnAskedNoneIsNotRepeatedAtTheEnd) {
    setenv("TRAM_MIDI_OUT", "none", 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    startMidiSystem();
    EXPECT_EQ(midiStartLine(80), "MIDI goes nowhere (TRAM_MIDI_OUT=none).");
    EXPECT_EQ(midiNowhereNotice(), "");
}

TEST_F(MidiStartLine, AProblemWithTheInputFollowsWhereTheOutputGoes) {
    const std::string path = (dir / "m.log").string();
    setenv("TRAM_MIDI_OUT", ("log:" + path).c_str(), 1);
    // No backend has this word. The output must still open, and the complaint is joined to its
    // text by a semicolon.
    setenv("TRAM_MIDI_IN", "sideways", 1);
    EXPECT_EQ(startMidiSystem(),
              "MIDI goes to the log file " + path + "; TRAM_MIDI_IN is not understood.");
}

}  // namespace
}  // namespace tram::platform
