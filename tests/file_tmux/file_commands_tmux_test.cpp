// The File commands and the time screens end to end: the real program runs in a
// tmux pane of 80 x 25 in a fresh directory, keys go in through tmux, and the
// work files it writes are read back with `tramtool dump`. Each test has its
// own tmux server, and waits for what it expects with a deadline.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/tmux_session.h"
#include "workfile/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using tram::test::commandOutput;
using tram::test::TempDir;

const std::string kProgram = std::string(TRAM_BINARY_DIR) + "/trambelo";
const std::string kTramtool = std::string(TRAM_BINARY_DIR) + "/tramtool";

template <typename F>
bool waitUntil(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The program in its own tmux server, started in `directory`.
class Session {
  public:
    explicit Session(const fs::path& directory, const std::string& options = "-B") {
        static int serial = 0;
        socket_ = "tram-files-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        commandOutput(tmux() + "new-session -d -x 80 -y 25 -c '" + directory.string() +
                      "' \"TRAM_MIDI_OUT=none TRAM_MIDI_IN=none '" + kProgram + "' " + options +
                      "; sleep 600\"");
    }
    ~Session() {
        // The server may leave its socket behind; it is ours to tidy.
        std::string socket =
            commandOutput(tmux() + "display-message -p '#{socket_path}' 2>/dev/null");
        while (!socket.empty() && socket.back() == '\n') socket.pop_back();
        commandOutput(tmux() + "kill-server 2>/dev/null");
        std::error_code ec;
        if (!socket.empty()) fs::remove(socket, ec);
    }
    std::string tmux() const { return "tmux -L " + socket_ + " -f /dev/null "; }
    std::string capture() const { return commandOutput(tmux() + "capture-pane -p"); }
    // One tmux key name (M-f, Enter, S-F5) or literal text.
    void key(const std::string& name) const { commandOutput(tmux() + "send-keys " + name); }
    void text(const std::string& literal) const {
        commandOutput(tmux() + "send-keys -l '" + literal + "'");
    }
    bool waitFor(const std::string& shown) const {
        return waitUntil([&] { return capture().find(shown) != std::string::npos; });
    }
    bool waitForGone(const std::string& shown) const {
        return waitUntil([&] { return capture().find(shown) == std::string::npos; });
    }

  private:
    std::string socket_;
};

std::string dump(const fs::path& file) {
    return commandOutput("'" + kTramtool + "' dump '" + file.string() + "' 2>&1");
}

bool hasLine(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class FileCommandsInTmux : public tram::test::TmuxTest<> {
  protected:
    FileCommandsInTmux() : TmuxTest({"trambelo", "tramtool"}) {}
    // Opens a menu by its Alt letter and runs an item by its hot letter.
    static void menu(const Session& s, const char* alt, const char* item) {
        s.key(alt);
        ASSERT_TRUE(s.waitFor("\xe2\x94\x80"));  // a pull-down frame line
        s.key(item);
    }
    TempDir dir_;
};

constexpr const char* kStarted = "Tempo\xe2\x96\xba";  // the status window's label and ►

TEST_F(FileCommandsInTmux, MeterAndTempoChangesAreAddedSavedAndDeleted) {
    Session s(dir_.path());
    ASSERT_TRUE(s.waitFor(kStarted));
    // View > Meter Map, Add: 3/4 from measure 3.
    menu(s, "M-v", "r");
    ASSERT_TRUE(s.waitFor("Meas. Meter"));
    s.key("a");
    ASSERT_TRUE(s.waitFor("Add meter change"));
    s.text("3");
    s.key("Tab");
    s.text("3");
    s.key("Enter");
    ASSERT_TRUE(s.waitFor("    3  3/4"));
    s.key("x");
    ASSERT_TRUE(s.waitForGone("Meas. Meter"));
    // View > Tempo Map, Add: tempo 60 from 3:1:000 (tick 960).
    menu(s, "M-v", "p");
    ASSERT_TRUE(s.waitFor("Tempo Map"));
    s.key("a");
    ASSERT_TRUE(s.waitFor("Add new change"));
    s.text("3");
    s.key("Tab");
    s.text("60");
    s.key("Enter");
    ASSERT_TRUE(s.waitFor("    3:01:000     60"));
    s.key("x");
    ASSERT_TRUE(s.waitForGone("Tempo Map"));
    // File > Save: no name yet, so the File Name dialog asks.
    menu(s, "M-f", "s");
    ASSERT_TRUE(s.waitFor("File Name"));
    s.text("song");
    s.key("Enter");
    ASSERT_TRUE(s.waitFor("song"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(dir_ / "song.WRK"); }));
    const std::string saved = dump(dir_ / "song.WRK");
    EXPECT_TRUE(
        hasLine(saved, "count 2 measure 1 meter 4/2^2 tick 0 measure 3 meter 3/2^2 tick 960"))
        << saved;
    EXPECT_TRUE(hasLine(saved, "count 2 tick 0 frame 0 tempo 100 tick 960")) << saved;

    // Delete both again: each window opens on the entry in force at Now.
    menu(s, "M-v", "r");
    ASSERT_TRUE(s.waitFor("Meas. Meter"));
    s.key("End");
    s.key("d");
    ASSERT_TRUE(s.waitForGone("    3  3/4"));
    s.key("x");
    menu(s, "M-v", "p");
    ASSERT_TRUE(s.waitFor("Tempo Map"));
    s.key("End");
    s.key("DC");  // Delete
    ASSERT_TRUE(s.waitForGone("      60"));
    s.key("x");
    ASSERT_TRUE(s.waitForGone("Tempo Map"));
    menu(s, "M-f", "s");  // the current name: written without asking
    ASSERT_TRUE(waitUntil(
        [&] { return hasLine(dump(dir_ / "song.WRK"), "count 1 measure 1 meter 4/2^2 tick 0"); }));
    const std::string after = dump(dir_ / "song.WRK");
    EXPECT_TRUE(hasLine(after, "count 1 tick 0 frame 0 tempo 100")) << after;
    menu(s, "M-f", "q");
    ASSERT_TRUE(s.waitForGone(kStarted));
}

TEST_F(FileCommandsInTmux, TempoFillRampsOverTheRange) {
    Session s(dir_.path());
    ASSERT_TRUE(s.waitFor(kStarted));
    menu(s, "M-v", "p");
    ASSERT_TRUE(s.waitFor("Tempo Map"));
    s.key("f");
    ASSERT_TRUE(s.waitFor("Tempo fill"));
    s.text("100");
    s.key("Tab");
    s.text("120");
    s.key("Tab");
    s.text("1");  // From 1:1:000
    s.key("Tab");
    s.text("5");  // Thru 5:1:000, tick 1920
    s.key("Enter");
    ASSERT_TRUE(s.waitFor("    3:03:048    113"));  // the list opens on the ramp's start
    s.key("x");
    ASSERT_TRUE(s.waitForGone("Tempo Map"));
    menu(s, "M-f", "a");
    ASSERT_TRUE(s.waitFor("File Name"));
    s.text("ramp");
    s.key("Enter");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(dir_ / "ramp.WRK"); }));
    const std::string saved = dump(dir_ / "ramp.WRK");
    // One entry per tempo step, every 96 ticks.
    EXPECT_TRUE(
        hasLine(saved, "chunk 4 tempo length 380: count 21 tick 0 frame 0 tempo 100 tick 96"))
        << saved;
    EXPECT_TRUE(hasLine(saved, "tick 1824 frame")) << saved;
    EXPECT_TRUE(hasLine(saved, "tick 1920 frame")) << saved;
}

TEST_F(FileCommandsInTmux, RegionIsMemorizedAndRecalled) {
    Session s(dir_.path());
    ASSERT_TRUE(s.waitFor(kStarted));
    s.key("Space");  // option B: Space selects the current track
    s.key("S-F5");
    ASSERT_TRUE(s.waitFor("Memorize"));
    s.key("m");
    s.key("n");
    s.text("chorus");
    s.key("Enter");
    ASSERT_TRUE(s.waitFor("chorus"));
    s.key("x");
    ASSERT_TRUE(s.waitForGone("Memorize"));
    const std::string selected = s.capture();
    s.key("Space");  // deselected again
    ASSERT_TRUE(waitUntil([&] { return s.capture() != selected; }));
    s.key("S-F5");
    ASSERT_TRUE(s.waitFor("Memorize"));
    s.key("0");  // recalls slot 0 and closes
    ASSERT_TRUE(s.waitForGone("Memorize"));
    ASSERT_TRUE(waitUntil([&] { return s.capture() == selected; }));
    menu(s, "M-f", "a");
    ASSERT_TRUE(s.waitFor("File Name"));
    s.text("region");
    s.key("Enter");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(dir_ / "region.WRK"); }));
    EXPECT_TRUE(hasLine(dump(dir_ / "region.WRK"),
                        "slot 0 name \"chorus\" from 0 thru 0 selection 01000000"));
}

TEST_F(FileCommandsInTmux, TimeFormatSwitchesToSmpte25AndBack) {
    Session s(dir_.path());
    ASSERT_TRUE(s.waitFor(kStarted));
    ASSERT_TRUE(s.waitFor("1:01:000\xe2\x97\x84Now"));
    menu(s, "M-s", "f");
    ASSERT_TRUE(s.waitFor("Time Format"));
    s.key("c");
    s.key("Enter");
    ASSERT_TRUE(s.waitFor("00:00:00:00\xe2\x97\x84Now"));
    menu(s, "M-f", "a");
    ASSERT_TRUE(s.waitFor("File Name"));
    s.text("smpte");
    s.key("Enter");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(dir_ / "smpte.WRK"); }));
    EXPECT_TRUE(hasLine(dump(dir_ / "smpte.WRK"), "fps 25 offset 0"));
    menu(s, "M-s", "f");
    ASSERT_TRUE(s.waitFor("Time Format"));
    s.key("a");
    s.key("Enter");
    ASSERT_TRUE(s.waitFor("1:01:000\xe2\x97\x84Now"));
}

TEST_F(FileCommandsInTmux, MergeExtractSaveUnderANewNameAndReload) {
    // A second song with events on tracks 2 and 5, written byte by byte.
    tram::test::FileBytes other;
    tram::test::FileBytes track2;
    track2.u16(2).u16(2);
    tram::test::event(track2, 0, 0x90, 60, 100, 120);
    tram::test::event(track2, 480, 0x90, 62, 100, 120);
    tram::test::FileBytes track5;
    track5.u16(5).u16(1);
    tram::test::event(track5, 240, 0xB0, 7, 90, 0);
    other.header().chunk(2, track2).chunk(2, track5).end();
    tram::test::writeFileText(dir_ / "other.WRK",
                              std::string(other.bytes.begin(), other.bytes.end()));

    Session s(dir_.path());
    ASSERT_TRUE(s.waitFor(kStarted));
    menu(s, "M-f", "a");
    ASSERT_TRUE(s.waitFor("File Name"));
    s.text("mine");
    s.key("Enter");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(dir_ / "mine.WRK"); }));
    menu(s, "M-f", "m");
    ASSERT_TRUE(s.waitFor("*.WRK"));
    s.text("o");  // the selector jumps to other.WRK
    s.key("Enter");
    ASSERT_TRUE(s.waitFor("Scrap\xe2\x96\xba    3"));
    menu(s, "M-f", "x");
    ASSERT_TRUE(s.waitFor("File Name"));
    s.key("C-u");  // the Name field holds the song's own name
    s.text("part");
    s.key("Enter");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(dir_ / "part.WRK"); }));
    const std::string part = dump(dir_ / "part.WRK");
    EXPECT_TRUE(hasLine(part, "\n2 0 90 60 100 120\n2 480 90 62 100 120\n5 240 b0 7 90 0")) << part;
    EXPECT_TRUE(hasLine(dump(dir_ / "mine.WRK"), "songend 0"));
    // The song itself stayed empty and named: Load part.WRK in its place.
    menu(s, "M-f", "l");
    ASSERT_TRUE(s.waitFor("*.WRK"));
    s.text("p");
    s.key("Enter");
    ASSERT_TRUE(s.waitFor("Main\xe2\x96\xba    3"));
    ASSERT_TRUE(s.waitFor("part"));
    // Saved under a new name, a new song, and that file loaded again.
    menu(s, "M-f", "a");
    ASSERT_TRUE(s.waitFor("File Name"));
    s.key("C-u");
    s.text("again");
    s.key("Enter");
    ASSERT_TRUE(s.waitFor("again"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(dir_ / "again.WRK"); }));
    menu(s, "M-f", "n");
    ASSERT_TRUE(s.waitFor("Main\xe2\x96\xba    0"));
    ASSERT_TRUE(s.waitFor("<NoName>"));
    menu(s, "M-f", "l");
    ASSERT_TRUE(s.waitFor("*.WRK"));
    s.text("a");  // again.WRK
    s.key("Enter");
    ASSERT_TRUE(s.waitFor("Main\xe2\x96\xba    3"));
    ASSERT_TRUE(s.waitFor("again"));
    const std::string again = dump(dir_ / "again.WRK");
    EXPECT_TRUE(hasLine(again, "\n2 0 90 60 100 120\n2 480 90 62 100 120\n5 240 b0 7 90 0"))
        << again;
    menu(s, "M-f", "q");
    ASSERT_TRUE(s.waitForGone(kStarted));
}

TEST_F(FileCommandsInTmux, QuitWithChangesAndACancelledFileNameGoesOnRunning) {
    Session s(dir_.path());
    ASSERT_TRUE(s.waitFor(kStarted));
    menu(s, "M-s", "f");  // any change will do: the time format
    ASSERT_TRUE(s.waitFor("Time Format"));
    s.key("c");
    s.key("Enter");
    ASSERT_TRUE(s.waitFor("*<NoName>"));
    menu(s, "M-f", "q");
    ASSERT_TRUE(s.waitFor("Work has changed since last saved.  Save it now?"));
    s.key("y");
    ASSERT_TRUE(s.waitFor("File Name"));
    s.key("Escape");
    ASSERT_TRUE(s.waitForGone("File Name"));
    EXPECT_TRUE(s.waitFor("*<NoName>"));  // still running, the work still changed
    EXPECT_TRUE(fs::is_empty(dir_.path()));
    menu(s, "M-f", "q");
    ASSERT_TRUE(s.waitFor("Save it now?"));
    s.key("n");
    EXPECT_TRUE(s.waitForGone(kStarted));
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

// tramtool check: the exit code and the program's own words on standard error;
// a FIFO is refused at once instead of blocking the tool.
TEST(TramtoolCheck, ExitCodeAndReason) {
    ASSERT_TRUE(fs::exists(kTramtool)) << "build tramtool first";
    TempDir dir;
    tram::test::FileBytes song;
    tram::test::FileBytes events;
    events.u16(3).u16(1);
    tram::test::event(events, 0, 0x90, 60, 100, 120);
    song.header().chunk(2, events).end();
    const std::string whole(song.bytes.begin(), song.bytes.end());
    tram::test::writeFileText(dir / "good.WRK", whole);
    tram::test::writeFileText(dir / "cut.WRK", whole.substr(0, whole.size() - 4));
    tram::test::writeFileText(dir / "text.WRK", "not a song");
    ASSERT_EQ(mkfifo((dir / "pipe.WRK").c_str(), 0600), 0);
    struct Case {
        const char* file;
        const char* output;
    };
    const Case cases[] = {
        {"good.WRK", "rc=0\n"},
        {"cut.WRK", "Cannot load: Unexpected end-of-file\nrc=2\n"},
        {"text.WRK", "Not a Trambelo work file: Nothing loaded\nrc=2\n"},
        {"pipe.WRK", "Cannot open file: pipe.WRK\nrc=2\n"},
    };
    for (const Case& c : cases) {
        const std::string out =
            commandOutput("cd '" + dir.path().string() + "' && timeout 10 '" + kTramtool +
                          "' check " + c.file + " 2>&1; echo rc=$?");
        EXPECT_EQ(out, c.output) << c.file;
    }
}

}  // namespace
