// Start-up of the MIDI side as the environment chooses it: one line saying where MIDI goes,
// an interface that works with nowhere to send to, and none at all with TRAM_MPU=none.
#include "platform/midi_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mpu/mpu_commands.h"
#include "mpu/mpu_port.h"
#include "mpu/mpu_service.h"
#include "support/test_state.h"

namespace tram::mpu {
namespace {

// Starts the MIDI side under chosen environment variables and checks both the line it returns and
// whether an interface then answers. A test sets the variables before startMidiSystem(), since
// that call reads them. TearDown() removes the driver before stopping the system beneath it, then
// clears the variables so that they don't reach the next test.
class MidiSystem : public test::StateTest {
  protected:
    void TearDown() override {
        mpuRemove();
        platform::stopMidiSystem();
        for (const char* v : {"TRAM_MIDI_OUT", "TRAM_MIDI_IN", "TRAM_MPU", "JACK_DEFAULT_SERVER"})
            unsetenv(v);
        StateTest::TearDown();
    }
    // Installing succeeds even on an absent port, so it is mpuReinit() that shows whether an
    // interface answers.
    static bool interfaceAnswers() {
        useMpuPort(systemMpuPort());
        return mpuInstall(2, 0x330) && mpuReinit();
    }
};

TEST_F(MidiSystem, NothingToSendToStillGivesAWorkingInterface) {
    // The process id makes a server name that should not exist, and the second variable keeps the
    // JACK library from starting one.
    std::string server = "tram_absent_" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("TRAM_MIDI_OUT", "jack", 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    EXPECT_EQ(platform::startMidiSystem(),
              "MIDI goes nowhere: no JACK server running (set TRAM_MIDI_OUT to alsa, "
              "alsa:CLIENT:PORT, jack, jack:PORT, synth, raw:PATH or log:PATH).");
    EXPECT_TRUE(interfaceAnswers());
}

TEST_F(MidiSystem, ExplicitNone) {
    setenv("TRAM_MIDI_OUT", "none", 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    EXPECT_EQ(platform::startMidiSystem(), "MIDI goes nowhere (TRAM_MIDI_OUT=none).");
    EXPECT_TRUE(interfaceAnswers());
}

TEST_F(MidiSystem, NoInterfaceWanted) {
    setenv("TRAM_MPU", "none", 1);
    EXPECT_EQ(platform::startMidiSystem(),
              "MIDI: no interface (TRAM_MPU=none), so play and record are off.");
    // Here systemMpuPort() has nothing behind it, so the driver must report no interface.
    EXPECT_FALSE(interfaceAnswers());
    EXPECT_FALSE(mpuPresent());
}

}  // namespace
}  // namespace tram::mpu
