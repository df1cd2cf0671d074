// Playing a song in the real program, in tmux, with MIDI going to a log file: every message
// at its tick, the times following the tempo map, and playback ending by itself at All End.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "store/track_table.h"
#include "support/temp_dir.h"
#include "support/test_state.h"
#include "support/tmux_session.h"
#include "time/meter_map.h"
#include "time/tempo_map.h"
#include "workfile/work_file_writer.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;

struct Logged {
    long long micros;
    std::uint32_t tick;
    std::string bytes;  // hex, as logged
};

std::vector<Logged> readLog(const fs::path& path) {
    std::vector<Logged> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Logged l{};
        fields >> l.micros >> l.tick;
        std::getline(fields, l.bytes);
        if (!l.bytes.empty() && l.bytes[0] == ' ') l.bytes.erase(0, 1);
        out.push_back(l);
    }
    return out;
}

void addEvents(int track, std::initializer_list<store::Event> events, std::uint8_t flags) {
    store::Track& t = store::trackTable.tracks[static_cast<std::size_t>(track)];
    store::Event* e = store::allocateEventList(t.events, static_cast<std::uint32_t>(events.size()));
    ASSERT_NE(e, nullptr);
    for (const store::Event& ev : events) *e++ = ev;
    t.flags = flags;
}

class PlayInTmux : public test::TmuxTest<test::StateTest> {
  protected:
    PlayInTmux() : TmuxTest({"trambelo"}) {}
    // Two looping tracks (one pass of 480 ticks, one of 960), a plain track that ends the
    // song at 1900, tempo 100 then 200 from 960, and 3/4 from measure 3 (also tick 960).
    void writeSong() {
        addEvents(0, {{0, 0x90, 60, 100, 60}, {240, 0x90, 62, 100, 60}}, store::kTrackLoop);
        addEvents(1, {{0, 0xC1, 5, 0, 0}, {600, 0x91, 48, 80, 120}}, store::kTrackLoop);
        addEvents(2, {{1900, 0x92, 70, 64, 20}}, 0);
        store::computeSongEnd();
        ASSERT_EQ(time::insertTempoChange(960, 200, false), time::MapEditResult::Done);
        ASSERT_EQ(time::setMeterAtMeasure(3, 3, 2), time::MapEditResult::Done);
        const std::vector<std::uint8_t> bytes = workfile::songBytes();
        std::ofstream(dir.path() / "loops.WRK", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // The status window's transport mark: 'P' while playing (screen row 21, column 47).
    char transportMark() {
        const std::string screen = tmux.screen();
        std::size_t at = 0;
        for (int row = 0; row < 21 && at != std::string::npos; ++row)
            at = screen.find('\n', at) + 1;
        const std::string line = screen.substr(at, screen.find('\n', at) - at);
        // Columns are characters: the frame drawing before it is UTF-8.
        int column = 0;
        for (char c : line) {
            if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
            if (column++ == 47) return c;
        }
        return ' ';
    }
    bool waitForTransport(char mark, int milliseconds) {
        for (int waited = 0; waited < milliseconds; waited += 25) {
            if (transportMark() == mark) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    test::TempDir dir;
    test::TmuxSession tmux;
    fs::path program_ = test::builtProgram("trambelo");
};

// Ideal microseconds from tick 0: 5000 a tick up to 960, then 2500.
double idealMicros(std::uint32_t tick) {
    return tick <= 960 ? tick * 5000.0 : 960 * 5000.0 + (tick - 960) * 2500.0;
}

TEST_F(PlayInTmux, LoopingSongPlaysEveryMessageAtItsTickAndStopsAtAllEnd) {
    writeSong();
    const fs::path log = dir.path() / "out.log";
    ASSERT_TRUE(tmux.start(dir.path(), program_.string(), {"loops.WRK"},
                           {"TRAM_MPU=virtual", "TRAM_MIDI_OUT=log:" + log.string(),
                            "TRAM_MIDI_IN=none", "TERM=xterm"}));
    ASSERT_TRUE(tmux.waitFor("Num Name", 10000)) << tmux.screen();
    ASSERT_TRUE(tmux.waitFor("loops")) << tmux.screen();
    ASSERT_EQ(transportMark(), ' ');
    tmux.send("F4");
    ASSERT_TRUE(waitForTransport('P', 5000)) << tmux.screen();
    // The song lasts 960 x 5 ms + 960 x 2.5 ms = 7.2 s; then All End stops it.
    ASSERT_TRUE(waitForTransport(' ', 30000)) << tmux.screen();
    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Quit"));
    tmux.send("q");
    ASSERT_TRUE(tmux.waitFor("EXIT=", 10000)) << tmux.screen();

    // Channel messages, in order, with their ticks; worked out by hand from the passes:
    // track 1 every 480 until 1920 reaches the song end, track 2 every 960.
    struct Expected {
        std::uint32_t tick;
        std::string bytes;
    };
    std::vector<Expected> want;
    for (std::uint32_t base = 0; base < 1900; base += 480) {
        want.push_back({base, "90 3C 64"});
        want.push_back({base + 60, "90 3C 00"});
        want.push_back({base + 240, "90 3E 64"});
        want.push_back({base + 300, "90 3E 00"});
    }
    for (std::uint32_t base = 0; base < 1900; base += 960) {
        want.push_back({base, "C1 05"});
        want.push_back({base + 600, "91 30 50"});
        want.push_back({base + 720, "91 30 00"});
    }
    want.push_back({1900, "92 46 40"});
    want.push_back({1920, "92 46 00"});
    std::stable_sort(want.begin(), want.end(),
                     [](const Expected& a, const Expected& b) { return a.tick < b.tick; });

    std::vector<Logged> all = readLog(log);
    std::vector<Logged> got;
    bool stopped = false;
    // Up to the MIDI Stop; what follows is the program silencing every channel as it ends.
    for (const Logged& l : all) {
        if (l.bytes == "FC") {
            stopped = true;
            break;
        }
        const char c = l.bytes.empty() ? ' ' : l.bytes[0];
        if (c >= '8' && c <= 'E') got.push_back(l);
    }
    EXPECT_TRUE(stopped) << "MIDI Stop after All End";
    std::string gotText;
    for (const Logged& l : all) gotText += std::to_string(l.tick) + " " + l.bytes + "\n";
    ASSERT_EQ(got.size(), want.size()) << gotText;
    // Same tick: the order the engine merges in is fixed only per interface track.
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].tick, want[i].tick) << i;
        bool found = false;
        for (std::size_t j = 0; j < want.size(); ++j)
            found |= want[j].tick == got[i].tick && want[j].bytes == got[i].bytes;
        EXPECT_TRUE(found) << got[i].tick << " " << got[i].bytes;
    }
    // Times follow the tempo map. The bound holds on a loaded machine under the sanitizers;
    // the benchmark measures the tight one.
    constexpr double kToleranceMicros = 40'000;
    const double start = static_cast<double>(got.front().micros);
    for (const Logged& l : got)
        EXPECT_NEAR(static_cast<double>(l.micros) - start, idealMicros(l.tick), kToleranceMicros)
            << l.tick << " " << l.bytes;
}

// A clock master on MIDI In (a named pipe): Chase mode stands by, plays on its Start and its
// clocks, stands by again on its Stop, and a key leaves with the internal clock back.
TEST_F(PlayInTmux, ChaseModeFollowsTheClockMaster) {
    addEvents(0, {{0, 0x90, 60, 100, 10}, {60, 0x90, 62, 100, 10}, {1000, 0x90, 64, 1, 1}}, 0);
    store::computeSongEnd();
    const std::vector<std::uint8_t> bytes = workfile::songBytes();
    std::ofstream(dir.path() / "chase.WRK", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const fs::path fifo = dir.path() / "midi_in";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path log = dir.path() / "out.log";
    ASSERT_TRUE(tmux.start(dir.path(), program_.string(), {"chase.WRK"},
                           {"TRAM_MPU=virtual", "TRAM_MIDI_OUT=log:" + log.string(),
                            "TRAM_MIDI_IN=raw:" + fifo.string(), "TERM=xterm"}));
    ASSERT_TRUE(tmux.waitFor("chase", 10000)) << tmux.screen();
    // Opened after the program, which reads the pipe without waiting for a writer.
    std::ofstream master(fifo, std::ios::binary);
    ASSERT_TRUE(master.good());
    auto sendMaster = [&](std::vector<std::uint8_t> midi) {
        master.write(reinterpret_cast<const char*>(midi.data()),
                     static_cast<std::streamsize>(midi.size()));
        master.flush();
    };
    tmux.send("S-F4");
    ASSERT_TRUE(tmux.waitFor("Change the Source Clock to MIDI?")) << tmux.screen();
    tmux.send("y");
    ASSERT_TRUE(tmux.waitFor("CHASE MODE")) << tmux.screen();
    ASSERT_TRUE(tmux.waitFor(" Standby ")) << tmux.screen();
    sendMaster({0xFA});
    ASSERT_TRUE(tmux.waitFor("\u2192PLAYING\u2192")) << tmux.screen();
    for (int i = 0; i < 13; ++i) {  // 65 ticks, at 125 quarter notes a minute
        sendMaster({0xF8});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sendMaster({0xFC});
    ASSERT_TRUE(tmux.waitFor(" Standby ")) << tmux.screen();
    tmux.send("Escape");
    for (int i = 0; i < 100 && tmux.screen().find("CHASE MODE") != std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(tmux.screen().find("CHASE MODE"), std::string::npos) << tmux.screen();
    // The clock source is internal again: Play starts at once, with no standby.
    tmux.send("F4");
    EXPECT_TRUE(waitForTransport('P', 5000)) << tmux.screen();
    tmux.send("F4");
    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Quit"));
    tmux.send("q");
    tmux.send("n");  // the song changed (its clock source was set for chase mode): no saving
    ASSERT_TRUE(tmux.waitFor("EXIT=", 10000)) << tmux.screen();

    std::vector<std::string> notes;
    for (const Logged& l : readLog(log)) {
        if (l.bytes == "FC") break;
        if (!l.bytes.empty() && l.bytes[0] == '9')
            notes.push_back(std::to_string(l.tick) + " " + l.bytes);
    }
    // Then the note still sounding at the Stop is ended, and Play's own run follows.
    ASSERT_GE(notes.size(), 3u);
    notes.resize(3);
    EXPECT_EQ(notes, (std::vector<std::string>{"0 90 3C 64", "10 90 3C 00", "60 90 3E 64"}));
}

TEST_F(PlayInTmux, WithoutAnInterfacePlayIsRefused) {
    writeSong();
    ASSERT_TRUE(
        tmux.start(dir.path(), program_.string(), {"loops.WRK"}, {"TRAM_MPU=none", "TERM=xterm"}));
    ASSERT_TRUE(tmux.waitFor("CANNOT FIND AN MPU-401", 10000)) << tmux.screen();
    tmux.send("x");
    ASSERT_TRUE(tmux.waitFor("loops")) << tmux.screen();
    tmux.send("F4");
    tmux.send("C-F4");
    tmux.send("p");  // the status window's Play button
    EXPECT_FALSE(waitForTransport('P', 1000)) << tmux.screen();
    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Quit"));
    tmux.send("q");
    ASSERT_TRUE(tmux.waitFor("EXIT=0", 10000)) << tmux.screen();
}

}  // namespace
}  // namespace tram::app
