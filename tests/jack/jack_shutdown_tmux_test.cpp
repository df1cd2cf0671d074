// The built program plays into a JACK server of its own that is stopped during play: the
// message line says MIDI stopped and why, the program goes on, and it ends cleanly.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "app/end_to_end_fixture.h"
#include "support/jack_processes.h"

namespace tram::app {
namespace {

class JackShutdown : public EndToEnd {
  protected:
    void SetUp() override {
        EndToEnd::SetUp();
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
    }
    void TearDown() override {
        test::stopProcess(jackd);
        // The client's semaphore outlives a server that went first; the name is ours alone.
        std::error_code ec;
        fs::remove("/dev/shm/jack_sem.0_" + server + "_trambelo", ec);
        unsetenv("JACK_DEFAULT_SERVER");
        EndToEnd::TearDown();
    }
    std::string server = "tram_gone_" + std::to_string(getpid());
    std::string jackdLog = (dir / "jackd.log").string();
    pid_t jackd = -1;
};

TEST_F(JackShutdown, AServerStoppedDuringPlayIsReportedAndTheProgramGoesOn) {
    jackd = test::spawnLogged({"jackd", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"},
                              jackdLog);
    ASSERT_GT(jackd, 0) << "jackd could not be started";
    ASSERT_TRUE(test::waitForJackPort("", 100)) << "no JACK server:\n" << test::readLog(jackdLog);
    writeStartSong(true);
    ASSERT_TRUE(
        startProgram({"-b", "start.WRK"},
                     {"TRAM_MPU=virtual", "TRAM_MIDI_OUT=jack", "TRAM_MIDI_IN=none", "TERM=xterm",
                      "JACK_DEFAULT_SERVER=" + server, "JACK_NO_START_SERVER=1"}));
    ASSERT_TRUE(tmux.waitFor("Bass", 10000)) << tmux.screen();
    ASSERT_TRUE(tmux.waitFor("JACK")) << "MIDI goes to the server\n" << tmux.screen();
    tmux.send("F4");
    ASSERT_TRUE(waitForTransport("P")) << tmux.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Stopped politely: a killed server would leave its entry in JACK's registry of servers,
    // which holds only eight.
    test::stopProcess(jackd);
    jackd = -1;
    EXPECT_TRUE(tmux.waitFor("MIDI output stopped: the JACK server", 10000)) << tmux.screen();

    tmux.send("F4");  // stops, as before
    ASSERT_TRUE(waitForTransport(" ")) << tmux.screen();
    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Quit"));
    tmux.send("q");
    expectTerminalGivenBack();
}

}  // namespace
}  // namespace tram::app
