// Where MIDI goes with nothing set, on a real JACK server: the test starts its own dummy server
// (a name of its own) with two clients offering a MIDI input port, keeps ALSA away, and checks
// that the automatic choice connects the first, that Settings, MIDI Ports connects the chosen
// one and keeps it for the next start, and that a kept port that is gone gives way to auto.
// It fails, never skips, when the server or the clients cannot be started.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/midi_ports_dialog.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "platform/midi_ports_file.h"
#include "platform/midi_system.h"
#include "support/headless_screen.h"
#include "support/jack_processes.h"
#include "support/temp_dir.h"

namespace tram::app {
namespace {

namespace keys = platform::key_codes;

class FirstContactJack : public test::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        server = "tram_fc_" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        // An ALSA configuration without a sequencer: auto cannot end up there on a machine
        // that has one with a peer.
        test::writeFileText(dir / "alsa.conf", "");
        setenv("ALSA_CONFIG_PATH", (dir / "alsa.conf").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        unsetenv("TRAM_MIDI_OUT");
        unsetenv("TRAM_MIDI_IN");
        jackd = test::spawnLogged(
            {"jackd", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"}, log("jackd"));
        ASSERT_GT(jackd, 0) << "jackd could not be started";
        ASSERT_TRUE(test::waitForJackPort("", 100)) << test::readLog(log("jackd"));
        first = startDump("first", firstPid);
        second = startDump("second", secondPid);
    }
    void TearDown() override {
        platform::stopMidiSystem();
        test::stopProcess(secondPid);
        test::stopProcess(firstPid);
        test::stopProcess(jackd);
        for (const char* v : {"ALSA_CONFIG_PATH", "XDG_CONFIG_HOME", "JACK_DEFAULT_SERVER"})
            unsetenv(v);
        ScreenTest::TearDown();
    }
    std::string log(const std::string& name) { return (dir / (name + ".log")).string(); }
    // A client with one MIDI input port, "NAME:input".
    std::string startDump(const std::string& name, pid_t& pid) {
        const std::string client = name + "_" + std::to_string(getpid());
        pid = test::spawnLogged({"jack_midi_dump", "-a", client}, log(name));
        EXPECT_GT(pid, 0) << "jack_midi_dump could not be started";
        EXPECT_TRUE(test::waitForJackPort(client + ":input", 100)) << test::readLog(log(name));
        return client + ":input";
    }
    // What our output port is connected to, as jack_lsp -c lists it.
    static std::string jackListing() {
        std::string listing;
        if (std::FILE* pipe = ::popen("jack_lsp -c 2>/dev/null", "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                listing.append(buffer, n);
            ::pclose(pipe);
        }
        return listing;
    }
    // The two clients' ports in the order the server lists them (its port table's order, not
    // always the order they were made in): the automatic choice must take the first.
    std::pair<std::string, std::string> inServerOrder() {
        const std::string listing = jackListing();
        const auto a = listing.find(first + "\n");
        const auto b = listing.find(second + "\n");
        EXPECT_TRUE(a != std::string::npos && b != std::string::npos) << listing;
        return a < b ? std::pair{first, second} : std::pair{second, first};
    }
    std::string connectionsOfOurOutput() {
        const std::string listing = jackListing();
        // Our port's own line, not the indented one under a port it is connected to.
        const auto at = listing.find("\ntrambelo:midi_out\n");
        if (at == std::string::npos) return "(no trambelo:midi_out)\n" + listing;
        std::string connected;
        for (auto line = at + 19; line < listing.size() && listing.compare(line, 3, "   ") == 0;) {
            const auto end = listing.find('\n', line);
            connected += listing.substr(line + 3, end - line - 3) + ";";
            line = end + 1;
        }
        return connected;
    }

    test::TempDir dir;
    std::string server;
    pid_t jackd = -1;
    pid_t firstPid = -1;
    pid_t secondPid = -1;
    std::string first;
    std::string second;
};

TEST_F(FirstContactJack, NothingSetConnectsTheFirstPortThatTakesMidi) {
    const std::string listedFirst = inServerOrder().first;
    EXPECT_EQ(platform::startMidiSystem(), "MIDI goes to " + listedFirst + " through JACK.");
    EXPECT_EQ(connectionsOfOurOutput(), listedFirst + ";");
}

TEST_F(FirstContactJack, MidiPortsConnectsTheChoiceAtOnceAndKeepsItForTheNextStart) {
    // The list is in the server's order with the automatic choice connected on its first row:
    // the second row is the other client.
    const auto [listedFirst, listedSecond] = inServerOrder();
    platform::startMidiSystem();
    ASSERT_EQ(connectionsOfOurOutput(), listedFirst + ";");
    platform::scriptKey(keys::Down);
    platform::scriptKey(keys::Return);
    platform::scriptKey(keys::Escape);
    midiPortsCommand();
    EXPECT_EQ(connectionsOfOurOutput(), listedSecond + ";");
    EXPECT_EQ(platform::readMidiPortsFile().out, "jack:" + listedSecond);
    EXPECT_EQ(platform::readMidiPortsFile().in, "");

    platform::stopMidiSystem();
    EXPECT_EQ(platform::startMidiSystem(), "MIDI goes to " + listedSecond + " through JACK.");
    EXPECT_EQ(connectionsOfOurOutput(), listedSecond + ";");
    // A named destination still wins over the kept one.
    platform::stopMidiSystem();
    setenv("TRAM_MIDI_OUT", ("jack:" + listedFirst).c_str(), 1);
    setenv("TRAM_MIDI_IN", "none", 1);
    platform::startMidiSystem();
    EXPECT_EQ(connectionsOfOurOutput(), listedFirst + ";");
}

TEST_F(FirstContactJack, AKeptPortThatIsGoneGivesWayToTheAutomaticChoice) {
    const std::string listedFirst = inServerOrder().first;
    ASSERT_TRUE(platform::writeMidiPortsFile({"jack:nobody_here:input", ""}));
    EXPECT_EQ(platform::startMidiSystem(), "MIDI goes to " + listedFirst + " through JACK.");
    EXPECT_EQ(connectionsOfOurOutput(), listedFirst + ";");
    EXPECT_EQ(platform::readMidiPortsFile().out, "jack:nobody_here:input");  // not rewritten
}

}  // namespace
}  // namespace tram::app
