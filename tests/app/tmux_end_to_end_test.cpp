// The built program in tmux, driven by keys as a user drives it: the menus, the
// Track view's editors and keys, Quit's question, and a quit signal.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <thread>

#include "app/end_to_end_fixture.h"
#include "store/track_table.h"
#include "workfile/byte_stream.h"
#include "workfile/work_file_reader.h"
#include "workfile/work_file_writer.h"

namespace tram::app {
namespace {

TEST_F(EndToEnd, MenusOpenWithAltFWalkRightAndADialogCancels) {
    ASSERT_TRUE(startProgram({}, kNoInterface));
    ASSERT_TRUE(tmux.waitFor("CANNOT FIND AN MPU-401"));
    tmux.send("x");
    ASSERT_TRUE(tmux.waitFor("Num Name            Name2"));
    const std::string bar = tmux.screen().substr(0, 80);
    EXPECT_EQ(bar.rfind("  File  Realtime  Mark  Goto  Edit  Track  View  Settings", 0), 0u) << bar;

    // The Track view's header on the frame row, the status and position windows.
    const std::string screen = tmux.screen();
    const std::string header = screen.substr(screen.find('\n') + 1, 80);
    EXPECT_EQ(header.substr(0, header.find('\n')),
              "  Num Name            Name2           Stat Loop Key+ Vel+ Offset Pt Ch Events");
    EXPECT_NE(screen.find("Tempo\u25ba100 x1.00"), std::string::npos) << screen;
    EXPECT_NE(screen.find("<NoName>"), std::string::npos) << screen;
    EXPECT_NE(screen.find("1:01:000\u25c4From"), std::string::npos) << screen;
    EXPECT_NE(screen.find("1:01:000\u25c4Thru"), std::string::npos) << screen;

    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Save As..."));
    // One item that only that menu has, for each menu to the right and round to File.
    for (const char* item :
         {"Rewind & record", "From value...", "Previous measure", "Paste to One track",
          "Force MIDI channel...", "System Exclusive...", "Channel table...", "Save As..."}) {
        tmux.send("Right");
        EXPECT_TRUE(tmux.waitFor(item)) << item << "\n" << tmux.screen();
    }
    tmux.send("Escape");
    ASSERT_TRUE(tmux.waitFor("Num Name"));

    // Mark > From value asks in a dialog; Escape leaves the marker as it was.
    tmux.send("M-m");
    ASSERT_TRUE(tmux.waitFor("Thru value..."));
    tmux.send("f");
    ASSERT_TRUE(tmux.waitFor("Enter value for From marker:")) << tmux.screen();
    tmux.send("Escape");
    for (int i = 0; i < 100 && tmux.screen().find("Enter value") != std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(tmux.screen().find("Enter value"), std::string::npos);
    EXPECT_TRUE(tmux.waitFor("1:01:000"));

    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Quit"));
    tmux.send("q");
    ASSERT_TRUE(tmux.waitFor("Trambelo has ended."));
    expectTerminalGivenBack();
    EXPECT_FALSE(fs::exists(dir / "AUTOSAVE.WRK"));
}

// SGR mouse reports as a terminal sends them: 1-based column and row.
std::string mouseReport(int button, int row, int column, bool isRelease) {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column + 1) + ";" +
           std::to_string(row + 1) + (isRelease ? "m" : "M");
}

TEST_F(EndToEnd, MouseOpensTheMenuUnderItAndReleaseChoosesTheItem) {
    ASSERT_TRUE(startProgram({"-b"}, kVirtualInterface));
    ASSERT_TRUE(tmux.waitFor("Num Name"));
    tmux.type(mouseReport(0, 0, 2, false));  // press on "File"
    ASSERT_TRUE(tmux.waitFor("Save As...")) << tmux.screen();
    // Drag down to "Quit" (item 13, screen row 15); the release comes a moment later.
    tmux.type(mouseReport(32, 15, 4, false));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tmux.type(mouseReport(0, 15, 4, true));
    ASSERT_TRUE(tmux.waitFor("Trambelo has ended.")) << tmux.screen();
    expectTerminalGivenBack();
}

TEST_F(EndToEnd, TrackViewEditsThenQuitWithoutSaving) {
    writeStartSong();
    ASSERT_TRUE(startProgram({"-b", "start"}, kVirtualInterface));
    ASSERT_TRUE(tmux.waitFor("Piano"));
    EXPECT_NE(trackRow(0).find("  1 Piano           --------------- PLAY no     +0   +0     +0  "
                               "1  0     3"),
              std::string::npos)
        << trackRow(0);

    // Rename track 2: its name column, the editor, the old text deleted.
    tmux.send("Down Right Enter DC DC DC DC");
    tmux.type("Drums");
    tmux.send("Enter");
    ASSERT_TRUE(tmux.waitFor("Drums")) << tmux.screen();
    // Stat, then Loop, then Key+ with "]" (12) and "+" (1).
    tmux.send("Right Right Enter");
    ASSERT_TRUE(tmux.waitFor("Drums           --------------- PLAY")) << tmux.screen();
    tmux.send("Right Enter");
    ASSERT_TRUE(tmux.waitFor("PLAY YES ")) << tmux.screen();
    tmux.send("Right");
    tmux.type("]+");
    ASSERT_TRUE(tmux.waitFor("PLAY YES   +13   +0")) << tmux.screen();

    // With option B plain Space selects (and does not play); "/" solos track 2.
    tmux.send("Space");
    ASSERT_TRUE(tmux.waitFor("\u25ba  2 Drums")) << tmux.screen();
    EXPECT_EQ(transportMark(), " ");
    tmux.type("/");
    ASSERT_TRUE(tmux.waitFor("  1 Piano           --------------- mute")) << tmux.screen();
    EXPECT_NE(trackRow(1).find("Drums           --------------- PLAY YES   +13"), std::string::npos)
        << trackRow(1);

    // Quit: Cancel keeps everything; No ends without writing anything.
    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Quit"));
    tmux.send("q");
    ASSERT_TRUE(tmux.waitFor("Work has changed since last saved.  Save it now?"));
    tmux.send("Escape");
    ASSERT_TRUE(tmux.waitFor("Num Name"));
    EXPECT_TRUE(tmux.waitFor("\u25ba  2 Drums"));
    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Quit"));
    tmux.send("q");
    ASSERT_TRUE(tmux.waitFor("Save it now?"));
    tmux.send("n");
    ASSERT_TRUE(tmux.waitFor("Trambelo has ended."));
    expectTerminalGivenBack();
    EXPECT_EQ(test::readFileText(dir / "start.WRK"), startBytes_);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"start.WRK"});
}

// Without option B a plain Space is Play (and stops again); Shift-Space would select.
TEST_F(EndToEnd, SpaceStartsAndStopsPlaybackWithoutOptionB) {
    writeStartSong();
    ASSERT_TRUE(startProgram({"start"}, kVirtualInterface));
    ASSERT_TRUE(tmux.waitFor("Piano"));
    ASSERT_EQ(transportMark(), " ");
    tmux.send("Right Right Right Right Enter");  // track 1 loops, so the song plays on
    ASSERT_TRUE(tmux.waitFor("PLAY YES")) << tmux.screen();
    tmux.send("Space");
    EXPECT_TRUE(waitForTransport("P")) << tmux.screen();
    EXPECT_EQ(tmux.screen().find("\u25ba  1 Piano"), std::string::npos);  // not selected
    tmux.send("Space");
    EXPECT_TRUE(waitForTransport(" ")) << tmux.screen();
    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Quit"));
    tmux.send("q");
    ASSERT_TRUE(tmux.waitFor("Save it now?"));
    tmux.send("n");
    expectTerminalGivenBack();
}

// Notes sounding when the log ends (each a channel and key), and the channels
// that got All Notes Off. Log lines: microseconds, tick, then the bytes in hex.
struct HeldNotes {
    std::set<std::pair<int, int>> sounding;
    std::set<int> allNotesOff;
    int noteOns = 0;
};
HeldNotes heldNotesIn(const std::string& log) {
    HeldNotes held;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string micros, tick;
        std::vector<int> bytes;
        std::string word;
        words >> micros >> tick;
        while (words >> word) bytes.push_back(std::stoi(word, nullptr, 16));
        if (bytes.size() < 3) continue;
        const int kind = bytes[0] & 0xF0, channel = bytes[0] & 0x0F;
        if (kind == 0x90 && bytes[2] > 0) {
            held.sounding.insert({channel, bytes[1]});
            ++held.noteOns;
        } else if (kind == 0x80 || kind == 0x90) {
            held.sounding.erase({channel, bytes[1]});
        } else if (kind == 0xB0 && bytes[1] == 0x7B) {
            held.allNotesOff.insert(channel);
        }
    }
    return held;
}

TEST_F(EndToEnd, TermSignalWithAChangedSongLeavesTheAutoSave) {
    writeStartSong(true);
    const fs::path log = dir / "midi.log";
    ASSERT_TRUE(
        startProgram({"-b", "start.WRK"}, {"TRAM_MPU=virtual", "TRAM_MIDI_OUT=log:" + log.string(),
                                           "TRAM_MIDI_IN=none", "TERM=xterm"}));
    ASSERT_TRUE(tmux.waitFor("Bass"));
    tmux.send("Down Right Right Right Enter");  // track 2 starts playing
    ASSERT_TRUE(tmux.waitFor("Bass            --------------- PLAY"));
    tmux.send("F4");  // and the song plays on, track 1 looping
    ASSERT_TRUE(waitForTransport("P")) << tmux.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const int pid = tmux.programPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(tmux.waitFor("Trambelo has ended.")) << tmux.screen();
    EXPECT_TRUE(tmux.waitFor("saved in " + (dir / "AUTOSAVE.WRK").string())) << tmux.screen();
    expectTerminalGivenBack();
    EXPECT_EQ(test::readFileText(dir / "start.WRK"), startBytes_);

    // Every note that sounded was released, and every channel got All Notes Off.
    const HeldNotes held = heldNotesIn(test::readFileText(log));
    EXPECT_GT(held.noteOns, 0);
    EXPECT_TRUE(held.sounding.empty());
    EXPECT_EQ(held.allNotesOff.size(), 16u);

    // The auto-save holds the changed song.
    const std::string saved = test::readFileText(dir / "AUTOSAVE.WRK");
    ASSERT_FALSE(saved.empty());
    workfile::SpanSource source(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size()));
    ASSERT_EQ(workfile::readSong(source).code, workfile::LoadCode::Loaded);
    EXPECT_EQ(store::nameText(store::trackTable.tracks[1].name), "Bass");
    EXPECT_FALSE(store::isMuted(store::trackTable.tracks[1]));
    EXPECT_FALSE(store::isMuted(store::trackTable.tracks[0]));
    EXPECT_EQ(store::trackTable.tracks[0].events.count, 3);
}

// The characters of one row of a screen dump (every other byte).
std::string dumpRowText(const std::string& dump, int row) {
    std::string text;
    for (int column = 0; column < 80; ++column)
        text += dump[static_cast<std::size_t>((row * 80 + column) * 2)];
    return text;
}

TEST_F(EndToEnd, ShiftCtrlF1DumpsTheScreenAsItWasBeforeTheQuestion) {
    ASSERT_TRUE(startProgram({"-b"}, kVirtualInterface));
    ASSERT_TRUE(tmux.waitFor("Num Name"));
    tmux.send("C-S-F1");
    ASSERT_TRUE(tmux.waitFor("Dump filename?")) << tmux.screen();
    tmux.type("screen.bin");
    tmux.send("Enter");
    for (int i = 0; i < 200 && !fs::exists(dir / "screen.bin"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const std::string dump = test::readFileText(dir / "screen.bin");
    ASSERT_EQ(dump.size(), 25u * 80u * 2u);
    EXPECT_EQ(dumpRowText(dump, 0).substr(0, 16), "  File  Realtime");
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(dumpRowText(dump, row).find("Dump filename?"), std::string::npos) << row;
    EXPECT_EQ(dumpRowText(dump, 9).substr(2, 18), "  8 --------------");
    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Quit"));
    tmux.send("q");
    expectTerminalGivenBack();
}

// A signal while a question is open ends that question and leaves the same way.
TEST_F(EndToEnd, HangUpDuringAQuestionStillSavesAndRestores) {
    writeStartSong();
    ASSERT_TRUE(startProgram({"-b", "start"}, kVirtualInterface));
    ASSERT_TRUE(tmux.waitFor("Bass"));
    tmux.send("Down Right Right Right Enter");
    ASSERT_TRUE(tmux.waitFor("Bass            --------------- PLAY"));
    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Quit"));
    tmux.send("q");
    ASSERT_TRUE(tmux.waitFor("Save it now?"));
    const int pid = tmux.programPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGHUP), 0);
    ASSERT_TRUE(tmux.waitFor("saved in " + (dir / "AUTOSAVE.WRK").string())) << tmux.screen();
    expectTerminalGivenBack();
    EXPECT_TRUE(fs::exists(dir / "AUTOSAVE.WRK"));
    EXPECT_EQ(test::readFileText(dir / "start.WRK"), startBytes_);
}

}  // namespace
}  // namespace tram::app
