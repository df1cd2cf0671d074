// The librarian and the comments in the real program, in tmux: a dump written into the MIDI
// In pipe is received into a bank with the panel entry and saved; after a reload the bank's
// Send puts the same bytes in the MIDI Out log, and comments left with Alt-X come back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace tram::test {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = builtProgram("trambelo").string();
const std::string kTramtool = builtProgram("tramtool").string();
constexpr const char* kStarted = "Tempo\xe2\x96\xba";  // the status window's label and ►

// F0 7D (the non-commercial maker number), 197 data bytes, F7.
std::vector<std::uint8_t> twoHundredByteDump() {
    std::vector<std::uint8_t> dump(200);
    for (std::size_t i = 0; i < dump.size(); ++i) dump[i] = static_cast<std::uint8_t>(i & 0x7F);
    dump[0] = 0xF0;
    dump[1] = 0x7D;
    dump.back() = 0xF7;
    return dump;
}

std::string hex(const std::vector<std::uint8_t>& bytes, bool upper) {
    std::string text;
    char two[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, upper ? "%02X" : "%02x", b);
        text += two;
    }
    return text;
}

// Every system-exclusive message in the MIDI Out log, joined, as upper-case hex.
std::string exclusiveInLog(const fs::path& log) {
    std::ifstream in(log);
    std::string line;
    std::string all;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string micros, tick, byte;
        fields >> micros >> tick;
        std::string message;
        while (fields >> byte) message += byte;
        if (message.rfind("F0", 0) == 0) all += message;
    }
    return all;
}

template <typename F>
bool waitUntil(F done, int milliseconds = 10000) {
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class LibrarianInTmux : public TmuxTest<> {
  protected:
    LibrarianInTmux() : TmuxTest({"trambelo", "tramtool"}) {}
    void SetUp() override {
        TmuxTest::SetUp();
        if (HasFatalFailure()) return;
        fifo_ = dir_.path() / "midi_in";
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        log_ = dir_.path() / "out.log";
    }
    bool start(TmuxSession& tmux, const std::vector<std::string>& words) {
        return tmux.start(dir_.path(), kProgram, words,
                          {"TRAM_MIDI_OUT=log:" + log_.string(),
                           "TRAM_MIDI_IN=raw:" + fifo_.string(), "TERM=xterm"});
    }
    static void menu(TmuxSession& tmux, const char* alt, const char* item) {
        tmux.send(alt);
        ASSERT_TRUE(tmux.waitFor("\xe2\x94\x80"));  // a pull-down frame line
        tmux.send(item);
    }
    static void quitWithoutSaving(TmuxSession& tmux) {
        menu(tmux, "M-f", "q");
        ASSERT_TRUE(tmux.waitFor("Save it now?")) << tmux.screen();
        tmux.send("n");
        ASSERT_TRUE(tmux.waitFor("EXIT=0", 10000)) << tmux.screen();
    }
    TempDir dir_;
    fs::path fifo_;
    fs::path log_;
};

TEST_F(LibrarianInTmux, AReceivedDumpIsSavedAndSentAgainAfterAReload) {
    const std::vector<std::uint8_t> dump = twoHundredByteDump();
    {
        TmuxSession tmux;
        ASSERT_TRUE(start(tmux, {}));
        ASSERT_TRUE(tmux.waitFor(kStarted, 10000)) << tmux.screen();
        // Opened after the program, which reads the pipe without waiting for a writer.
        std::ofstream instrument(fifo_, std::ios::binary);
        ASSERT_TRUE(instrument.good());
        menu(tmux, "M-v", "x");
        ASSERT_TRUE(tmux.waitFor("Bytes Auto")) << tmux.screen();
        tmux.send("r");
        ASSERT_TRUE(tmux.waitFor("Select Dump Request Macro")) << tmux.screen();
        ASSERT_TRUE(tmux.waitFor("<You start dump on front panel>")) << tmux.screen();
        ASSERT_TRUE(tmux.waitFor("Universal: device identity")) << tmux.screen();  // the file's
        tmux.send("Enter");
        ASSERT_TRUE(tmux.waitFor("0 bytes received")) << tmux.screen();
        instrument.write(reinterpret_cast<const char*>(dump.data()),
                         static_cast<std::streamsize>(dump.size()));
        instrument.flush();
        ASSERT_TRUE(tmux.waitFor("200 bytes received")) << tmux.screen();
        tmux.send("k");
        ASSERT_TRUE(tmux.waitFor("  200 no")) << tmux.screen();
        tmux.send("x");
        ASSERT_TRUE(waitUntil([&] {
            return tmux.screen().find("Bytes Auto") == std::string::npos;
        })) << tmux.screen();

        // View > Comments: typed, left with Alt-X.
        menu(tmux, "M-v", "c");
        ASSERT_TRUE(tmux.waitFor("NOTEPAD: Comments")) << tmux.screen();
        tmux.type("Strings from the rack, take 2");
        tmux.send("M-x");
        ASSERT_TRUE(waitUntil([&] {
            return tmux.screen().find("NOTEPAD: Comments") == std::string::npos;
        })) << tmux.screen();

        menu(tmux, "M-f", "s");
        ASSERT_TRUE(tmux.waitFor("File Name")) << tmux.screen();
        tmux.type("syx");
        tmux.send("Enter");
        ASSERT_TRUE(waitUntil([&] { return fs::exists(dir_.path() / "syx.WRK"); }));
        const std::string saved =
            commandOutput("'" + kTramtool + "' dump '" + (dir_.path() / "syx.WRK").string() + "'");
        EXPECT_NE(saved.find("bank 0 length 200 flags 00 name \"\" data " + hex(dump, false)),
                  std::string::npos)
            << saved;
        EXPECT_NE(saved.find("Strings from the rack, take 2\\n"), std::string::npos) << saved;
        menu(tmux, "M-f", "q");
        ASSERT_TRUE(tmux.waitFor("EXIT=0", 10000)) << tmux.screen();
    }
    fs::remove(log_);

    TmuxSession tmux;
    ASSERT_TRUE(start(tmux, {"syx"}));
    ASSERT_TRUE(tmux.waitFor(kStarted, 10000)) << tmux.screen();
    menu(tmux, "M-v", "x");
    ASSERT_TRUE(tmux.waitFor("  200 no")) << tmux.screen();
    tmux.send("s");
    ASSERT_TRUE(tmux.waitFor("Sending System Exclusive slot 0: 200 bytes") ||
                tmux.screen().find("  200 no") != std::string::npos);
    tmux.send("x");
    menu(tmux, "M-v", "c");
    ASSERT_TRUE(tmux.waitFor("NOTEPAD: Comments")) << tmux.screen();
    EXPECT_TRUE(tmux.waitFor("Strings from the rack, take 2")) << tmux.screen();
    tmux.send("M-x");
    // Opening the comments marks the song changed, so Quit asks.
    quitWithoutSaving(tmux);
    // The log is complete once the program has ended.
    EXPECT_EQ(exclusiveInLog(log_), hex(dump, true));
}

// The current directory's macro file is found first. A line whose request has no F7 ends
// start-up once the terminal is back; with option X the file is not read and the list holds
// the panel entry alone.
TEST_F(LibrarianInTmux, ABadMacroFileEndsStartUpUnlessOptionXSkipsIt) {
    std::ofstream(dir_.path() / "TRAMBELO.SXT") << "; mine\n\"No end\" F0 43 20 09\n";
    {
        TmuxSession tmux;
        ASSERT_TRUE(start(tmux, {}));
        ASSERT_TRUE(tmux.waitFor("EXIT=1", 10000)) << tmux.screen();
        const std::string screen = tmux.screen();
        EXPECT_NE(screen.find("FATAL ERROR\nSyntax error\nSysx Dump Request Macro File"),
                  std::string::npos)
            << screen;
    }
    TmuxSession tmux;
    ASSERT_TRUE(start(tmux, {"-x"}));
    ASSERT_TRUE(tmux.waitFor(kStarted, 10000)) << tmux.screen();
    menu(tmux, "M-v", "x");
    ASSERT_TRUE(tmux.waitFor("Bytes Auto")) << tmux.screen();
    tmux.send("r");
    ASSERT_TRUE(tmux.waitFor("Select Dump Request Macro")) << tmux.screen();
    const std::string list = tmux.screen();
    EXPECT_NE(list.find("<You start dump on front panel>"), std::string::npos) << list;
    EXPECT_EQ(list.find("No end"), std::string::npos) << list;
    EXPECT_EQ(list.find("Universal"), std::string::npos) << list;
    tmux.send("Escape");  // alone: Escape and a key right behind it would read as Alt
    ASSERT_TRUE(waitUntil([&] {
        return tmux.screen().find("Select Dump Request Macro") == std::string::npos;
    })) << tmux.screen();
    tmux.send("x");
    ASSERT_TRUE(waitUntil([&] { return tmux.screen().find("Bytes Auto") == std::string::npos; }))
        << tmux.screen();
    menu(tmux, "M-f", "q");
    ASSERT_TRUE(tmux.waitFor("EXIT=0", 10000)) << tmux.screen();
}

}  // namespace
}  // namespace tram::test
