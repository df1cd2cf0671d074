// Settings, MIDI Ports with nothing to connect to: the window says where MIDI goes and that
// there is nothing to list, a choice on the empty list is refused, and nothing is kept. (The
// listing and connecting of real ports is tested against a JACK server in tests/jack.)
#include "app/midi_ports_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>
#include <vector>

#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "platform/midi_system.h"
#include "platform/term_session.h"
#include "screen/events.h"
#include "support/headless_screen.h"
#include "support/temp_dir.h"
#include "support/test_state.h"

namespace tram::app {
namespace {

namespace keys = platform::key_codes;

std::vector<std::string>& shownRows() {
    static std::vector<std::string> rows;
    return rows;
}
void takeRows() {
    if (!shownRows().empty()) return;
    for (int r = 0; r < 25; ++r) shownRows().push_back(test::screenRowText(r));
}

class MidiPortsDialog : public test::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        shownRows().clear();
        screen::setIdleHook(takeRows);
        setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        setenv("TRAM_MIDI_OUT", "none", 1);
        setenv("TRAM_MIDI_IN", "none", 1);
        // No sound font, so not even the built-in synthesizer is there to list.
        setenv("TRAM_SOUNDFONT", (dir / "none.sf2").c_str(), 1);
        platform::startMidiSystem();
    }
    void TearDown() override {
        platform::stopMidiSystem();
        for (const char* v : {"XDG_CONFIG_HOME", "TRAM_MIDI_OUT", "TRAM_MIDI_IN", "TRAM_SOUNDFONT",
                              "TRAM_SYNTH_AUDIO", "JACK_DEFAULT_SERVER"})
            unsetenv(v);
        ScreenTest::TearDown();
    }
    test::TempDir dir;
};

TEST_F(MidiPortsDialog, NothingToListIsSaidAndAChoiceOnItIsRefused) {
    platform::scriptIdle(1);
    platform::scriptKey(keys::Return);
    platform::scriptKey(keys::Escape);
    const int bellsBefore = platform::bellCount();
    midiPortsCommand();
    ASSERT_FALSE(shownRows().empty());
    EXPECT_NE(shownRows()[2].find("\xb5MIDI Ports\xc6"), std::string::npos) << shownRows()[2];
    EXPECT_NE(shownRows()[3].find("MIDI Out: nowhere    MIDI In: nowhere"), std::string::npos)
        << shownRows()[3];
    EXPECT_NE(shownRows()[5].find("Nothing to connect to."), std::string::npos) << shownRows()[5];
    EXPECT_EQ(platform::bellCount(), bellsBefore + 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "trambelo"));
}

TEST_F(MidiPortsDialog, TheSynthesizerIsListedAndWithoutAudioItsChoiceSaysWhy) {
    constexpr const char* kFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    ASSERT_TRUE(std::filesystem::exists(kFont)) << kFont;
    setenv("TRAM_SOUNDFONT", kFont, 1);
    setenv("TRAM_SYNTH_AUDIO", "jack", 1);
    setenv("JACK_DEFAULT_SERVER", ("tram_absent_" + std::to_string(getpid())).c_str(), 1);
    platform::scriptIdle(1);
    platform::scriptKey(keys::Return);
    platform::scriptKey(keys::Escape);
    midiPortsCommand();
    ASSERT_FALSE(shownRows().empty());
    EXPECT_NE(shownRows()[5].find("Out  Built-in synthesizer (TimGM6mb.sf2)"), std::string::npos)
        << shownRows()[5];
    EXPECT_TRUE(test::wasReported("Cannot connect the MIDI port"));
    EXPECT_EQ(platform::midiBackendName(platform::PortDirection::Out), "nowhere");
    EXPECT_FALSE(std::filesystem::exists(dir / "trambelo"));
}

}  // namespace
}  // namespace tram::app
