// Recording in the real program, in tmux: notes written into a named pipe at their own times
// while F3 records, then "Keep take?", Save, and `tramtool dump` of the saved file. And a
// flood of channel after-touch (which the default filter drops) that F3 still stops at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "store/song_settings.h"
#include "store/track_table.h"
#include "support/temp_dir.h"
#include "support/test_state.h"
#include "support/tmux_session.h"
#include "workfile/work_file_writer.h"

namespace tram::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 60e6 / (100 * 120 ticks per quarter note). The comparisons below hold only while the recorded
// song keeps tempo 100.
constexpr double kMicrosPerTick = 5000;  // tempo 100

// One note line of the dump; time and duration are in ticks.
struct Dumped {
    long time;
    int key;
    int duration;
};

// Each test gets its own directory, song file, named pipe and tmux session. The program reads the
// pipe as its MIDI input, and results are taken from the screen and from the saved file.
class RecordInTmux : public TmuxTest<StateTest> {
  protected:
    RecordInTmux() : TmuxTest({"trambelo", "tramtool"}) {}
    void SetUp() override {
        TmuxTest::SetUp();
        // Set before songBytes() turns the store into the file, because the program in the pane
        // sees only what the file holds.
        store::songSettings.countIn = 0;
        store::songSettings.metronomeRecording = 0;
        const std::vector<std::uint8_t> bytes = workfile::songBytes();
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the program opens it.
        std::ofstream(dir.path() / "take.WRK", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        fifo = dir.path() / "midi_in";
        // The pipe must exist before the program starts, as its path is passed in the environment.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ASSERT_TRUE(tmux.start(
            dir.path(), builtProgram("trambelo").string(), {"take.WRK"},
            {"TRAM_MPU=virtual", "TRAM_MIDI_OUT=log:" + (dir.path() / "out.log").string(),
             "TRAM_MIDI_IN=raw:" + fifo.string(), "TERM=xterm"}));
        ASSERT_TRUE(tmux.waitFor("Num Name", 10000)) << tmux.screen();
        ASSERT_TRUE(tmux.waitFor(" take ")) << tmux.screen();
        // Opened after the program, which reads the pipe without waiting for a writer.
        in.open(fifo, std::ios::binary);
        // Opening a pipe for writing blocks until a reader has it, so from here on the program
        // holds the other end.
        ASSERT_TRUE(in.good());
    }
    void write(const std::vector<std::uint8_t>& midi) {
        in.write(reinterpret_cast<const char*>(midi.data()),
                 static_cast<std::streamsize>(midi.size()));
        // Without the flush, short messages would wait in the stream's buffer and arrive together,
        // long after their own times.
        in.flush();
    }
    // Polls the one screen cell that shows the transport state: 'R' while recording, a blank when
    // stopped. Only the sleeps are counted, so the real wait can be longer than asked.
    bool waitForTransport(char mark, int milliseconds) {
        for (int waited = 0; waited < milliseconds; waited += 10) {
            if (tmux.cellAt(21, 47) == std::string(1, mark)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Saves and reads the track-1 notes back from the file.
    std::vector<Dumped> savedNotes(std::size_t expected) {
        tmux.send("M-f");
        EXPECT_TRUE(tmux.waitFor("Save As")) << tmux.screen();
        tmux.type("s");
        const std::string command = shellQuoted(builtProgram("tramtool").string()) + " dump " +
                                    shellQuoted((dir.path() / "take.WRK").string());
        std::vector<Dumped> notes;
        // The save takes its own time, so the dump is run again until it lists enough notes. After
        // about 100 tries the last result is returned as it is, and the caller checks the count.
        for (int waited = 0; waited < 10000 && notes.size() < expected; waited += 100) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Each dump lists the whole file, so notes from the try before would be counted twice.
            notes.clear();
            std::istringstream lines(commandOutput(command));
            std::string line;
            while (std::getline(lines, line)) {
                std::istringstream f(line);
                int track = -1;
                Dumped d{};
                int velocity = 0;
                std::string status;
                // Lines that do not have these fields in this order fail to parse and are skipped.
                // Tracks count from 0 in the dump, and the status is compared as text.
                if ((f >> track >> d.time >> status >> d.key >> velocity >> d.duration) &&
                    track == 0 && status == "90")
                    notes.push_back(d);
            }
        }
        return notes;
    }
    TempDir dir;
    TmuxSession tmux;
    fs::path fifo;
    std::ofstream in;
};

TEST_F(RecordInTmux, ThousandNotesAreKeptAtTheirTimesAndSaved) {
    tmux.send("F3");
    ASSERT_TRUE(waitForTransport('R', 5000)) << tmux.screen();
    constexpr int kNotes = 1000;
    constexpr int kSpacingMicros = 10'000;  // two ticks
    constexpr int kLengthMicros = 20'000;   // four ticks
    std::vector<double> onAt(kNotes);
    std::vector<double> offAt(kNotes);
    // A start slightly in the future lets the first write meet its due time as well.
    const Clock::time_point t0 = Clock::now() + std::chrono::milliseconds(50);
    auto micros = [&](Clock::time_point t) {
        return std::chrono::duration<double, std::micro>(t - t0).count();
    };
    // Offs of note i - 2 fall between the ons: one write each, at its own time.
    for (int step = 0; step < kNotes + 2; ++step) {
        // Due times are reckoned from t0 and not from the last write, so one late wakeup does not
        // shift the later notes.
        const Clock::time_point due = t0 + std::chrono::microseconds(step * kSpacingMicros);
        std::this_thread::sleep_until(due);
        if (step < kNotes) {
            write({0x90, static_cast<std::uint8_t>(36 + step % 48), 100});
            // The time actually reached is kept, not the planned one, so a late wakeup of the test
            // does not count as an error of the program.
            onAt[static_cast<std::size_t>(step)] = micros(Clock::now());
        }
        // Step 2 ends note 0, and the two extra steps end the last two notes. A key comes back
        // only after 48 steps, long after its off.
        const int off = step - kLengthMicros / kSpacingMicros;
        if (off >= 0 && off < kNotes) {
            write({0x80, static_cast<std::uint8_t>(36 + off % 48), 0});
            offAt[static_cast<std::size_t>(off)] = micros(Clock::now());
        }
    }
    // Gives the last off time to be read before recording stops.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tmux.send("F3");
    ASSERT_TRUE(tmux.waitFor("Keep take?", 5000)) << tmux.screen();
    tmux.send("Enter");
    ASSERT_TRUE(waitForTransport(' ', 5000)) << tmux.screen();
    const std::vector<Dumped> notes = savedNotes(kNotes);
    // Fatal, because the loop below indexes all the notes.
    ASSERT_EQ(notes.size(), static_cast<std::size_t>(kNotes));
    // Times are compared from the first note: where the take began is the program's business.
    // Ticks are whole: each stored value lies within one of the written time's nearest tick.
    for (int i = 0; i < kNotes; ++i) {
        const Dumped& d = notes[static_cast<std::size_t>(i)];
        // A note written 30,000 microseconds after the first is due at tick 6, so 5 to 7 pass.
        const double written = (onAt[static_cast<std::size_t>(i)] - onAt[0]) / kMicrosPerTick;
        EXPECT_LE(std::labs(d.time - notes[0].time - std::lround(written)), 1) << "note " << i;
        EXPECT_EQ(d.key, 36 + i % 48) << "note " << i;
        const double length =
            (offAt[static_cast<std::size_t>(i)] - onAt[static_cast<std::size_t>(i)]) /
            kMicrosPerTick;
        EXPECT_LE(std::labs(d.duration - std::lround(length)), 1) << "note " << i;
    }
    tmux.send("M-f");
    ASSERT_TRUE(tmux.waitFor("Quit")) << tmux.screen();
    tmux.type("q");
    ASSERT_TRUE(tmux.waitFor("EXIT=0", 10000)) << tmux.screen();
}

TEST_F(RecordInTmux, AfterTouchFloodStillStopsWithinASecond) {
    tmux.send("F3");
    ASSERT_TRUE(waitForTransport('R', 5000)) << tmux.screen();
    // The one note that must survive the flood. No off is ever written for it, so its duration is
    // not checked.
    write({0x90, 60, 100});
    std::thread flood([this] {
        std::vector<std::uint8_t> chunk;
        for (int i = 0; i < 4096; ++i)
            chunk.insert(chunk.end(), {0xD0, static_cast<std::uint8_t>(i & 0x7F)});
        // 1280 chunks of 8192 bytes. A full pipe blocks the write, so the thread goes only as fast
        // as the program reads. The stream belongs to this thread until the join.
        for (std::size_t sent = 0; sent < 10u * 1024 * 1024; sent += chunk.size()) write(chunk);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Clock::time_point pressed = Clock::now();
    tmux.send("F3");
    // The take has stopped once the drops are reported (if any were) or the question shows.
    bool hasStopped = false;
    // Waits longer than the one second allowed, so a slow stop is reported with its measured time.
    while (!hasStopped && Clock::now() - pressed < std::chrono::seconds(3)) {
        const std::string screen = tmux.screen();
        hasStopped = screen.find("MIDI In overflowed") != std::string::npos ||
                     screen.find("Keep take?") != std::string::npos;
        if (!hasStopped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Measured before the join, which may have to wait for the rest of the flood.
    const double seconds = std::chrono::duration<double>(Clock::now() - pressed).count();
    // Nothing may return between starting the thread and this join: destroying a joinable thread
    // ends the whole test program. That is why hasStopped is asserted only afterwards.
    flood.join();
    ASSERT_TRUE(hasStopped) << tmux.screen();
    EXPECT_LT(seconds, 1.0);
    // The overflow message may come before the question or after it, or not at all, so both places
    // are counted together.
    int reports = 0;
    if (tmux.screen().find("MIDI In overflowed") != std::string::npos) {
        ++reports;
        tmux.send("Enter");
    }
    ASSERT_TRUE(tmux.waitFor("Keep take?", 2000)) << tmux.screen();
    tmux.send("Enter");
    if (tmux.waitFor("MIDI In overflowed", 500)) ++reports;
    EXPECT_LE(reports, 1) << "dropped units are reported once";
    const std::vector<Dumped> notes = savedNotes(1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].key, 60);
}

}  // namespace
}  // namespace tram::test
