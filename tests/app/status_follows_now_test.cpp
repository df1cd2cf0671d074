// The status window's tempo (with its offset) and meter after each way Now can move and each
// map and offset edit, through the program's command loop on the headless screen: read at the
// first pause after the keys, before the idle pass has done anything, and, where only Now
// moves, checked in every frame against the Now that frame shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_loop.h"
#include "app/options.h"
#include "app/startup_steps.h"
#include "midi/playback.h"
#include "mpu/mpu_commands.h"
#include "mpu/mpu_driver.h"
#include "mpu/mpu_port.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "platform/mpu_clock.h"
#include "platform/virtual_mpu.h"
#include "screen/keyboard.h"
#include "screen/screen_output.h"
#include "screen/status_window.h"
#include "store/track_table.h"
#include "support/capture_sink.h"
#include "support/headless_screen.h"
#include "support/scenario.h"
#include "support/temp_dir.h"
#include "time/markers.h"
#include "time/meter_map.h"
#include "time/tempo_map.h"
#include "workfile/work_file_writer.h"

namespace tram::app {
namespace {

namespace fs = std::filesystem;

// What the status window and the Now display show, as text.
struct Shown {
    std::string now;    // "3:01:000"
    std::string tempo;  // "140 x1.00"
    std::string meter;  // "3/4"
};

std::string trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Screen row 19 holds "Tempo►ttt xo.oo" from column 2, row 20 "Meter►n/d" from column 2, and
// row 22 the Now value in columns 32-43.
Shown shownNow() {
    const std::string tempoRow = test::screenRowText(screen::kStatusRow);
    const std::string meterRow = test::screenRowText(screen::kStatusRow + 1);
    const std::string positionRow = test::screenRowText(22);
    return {trimmed(positionRow.substr(32, 12)), trimmed(tempoRow.substr(8, 9)),
            trimmed(meterRow.substr(8, 6))};
}

// Hand-worked from the song below: 100 and 4/4 before measure 3, 140 and 3/4 from it.
Shown mapAt(const std::string& now) {
    unsigned measure = 0;
    if (std::sscanf(now.c_str(), "%u:", &measure) != 1) return {now, "?", "?"};
    return measure >= 3 ? Shown{now, "140 x1.00", "3/4"} : Shown{now, "100 x1.00", "4/4"};
}

struct FrameWatch {
    bool isOn = false;
    int frames = 0;
    std::vector<std::string> stale;  // frames whose tempo or meter is not that of their Now
};
FrameWatch watch;

void watchingSink(std::string_view bytes) {
    test::feedHeadlessTerminal(bytes);
    if (!watch.isOn) return;
    ++watch.frames;
    // Frames in which a dialog covers the status window or the Now display show neither.
    if (test::screenRowText(screen::kStatusRow).substr(2, 6) != "Tempo\x10" ||
        test::screenRowText(screen::kStatusRow + 1).substr(2, 6) != "Meter\x10" ||
        test::screenRowText(22).substr(44, 4) != "\x11Now")
        return;
    const Shown shown = shownNow();
    const Shown want = mapAt(shown.now);
    if (shown.tempo != want.tempo || shown.meter != want.meter)
        watch.stale.push_back(shown.now + ": " + shown.tempo + ", " + shown.meter);
}

struct PauseSnapshot {
    bool isTaken = false;
    Shown shown;
};
PauseSnapshot pause;

// The idle pass's first step: the screen as the commands left it, once every key is read.
// While playing, the interface's clock moves on 200 ticks per pass.
void snapAtFirstPause() {
    if (midi::isPlaying()) platform::manualAdvanceTicks(200);
    if (pause.isTaken || !platform::headlessInput.script.empty() || !screen::keyboard.keys.empty())
        return;
    pause.isTaken = true;
    pause.shown = shownNow();
    platform::scriptKey(platform::KeyCode::Quit);
}

struct Case {
    const char* label;
    std::string keys;  // in the scenario notation
    Shown want;
    bool onlyNowMoves = true;  // every frame's tempo and meter follow the map at its Now
    std::function<void()> before = nullptr;
};

class StatusFollowsNow : public test::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        platform::VirtualMpuOptions options;
        options.out = &sink;
        platform::configureVirtualMpu(options);
        platform::resetVirtualMpu();
        mpu::useMpuPort(mpu::virtualMpuPort());
        ASSERT_TRUE(mpu::mpuInstall(2, 0x330));
        ASSERT_TRUE(mpu::mpuInit());
        startup.isMpuPresent = true;
        writeSong();
        screen::setFrameSink(watchingSink);
    }
    void TearDown() override {
        watch = {};
        pause = {};
        mpu::resetMpuDriver();
        platform::configureVirtualMpu({});
        ScreenTest::TearDown();
    }
    // Notes every beat from 1:01:000 to 4:01:000; tempo 100, then 140 from 3:01:000 (tick
    // 960); 4/4, then 3/4 from measure 3. Also kept as a work file whose Now is 3:01:000.
    void writeSong() {
        store::Track& t = store::trackTable.tracks[0];
        store::Event* e = store::allocateEventList(t.events, 12);
        ASSERT_NE(e, nullptr);
        for (std::uint32_t i = 0; i < 12; ++i)
            *e++ = store::Event{i * 120, 0x90, static_cast<std::uint8_t>(60 + i), 100, 60};
        store::computeSongEnd();
        ASSERT_EQ(time::insertTempoChange(960, 140, false), time::MapEditResult::Done);
        ASSERT_EQ(time::setMeterAtMeasure(3, 3, 2), time::MapEditResult::Done);
        time::setNow(960);
        const std::vector<std::uint8_t> bytes = workfile::songBytes();
        std::ofstream(dir.path() / "AT3.WRK", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        time::setNow(0);
    }
    void run(const Case& c) {
        if (c.before) c.before();
        const fs::path old = fs::current_path();
        fs::current_path(dir.path());
        ASSERT_FALSE(selectMusicalTime());
        ASSERT_FALSE(createTheStandingWindows());
        ASSERT_FALSE(createTheMenuBar());
        ASSERT_FALSE(sendTheClockRate());
        ASSERT_FALSE(initialiseTheStatusWindow());
        ASSERT_FALSE(drawTheMarkers());
        ASSERT_FALSE(openTheTrackView());
        const auto items = test::parseKeyNotation(c.keys);
        ASSERT_TRUE(items) << c.keys;
        test::scriptItems(*items);
        commandLoop.idleObserver = snapAtFirstPause;
        watch.isOn = c.onlyNowMoves;
        runCommandLoop();
        fs::current_path(old);
    }

    test::CaptureSink sink{test::MidiClocks::Dropped};
    test::TempDir dir;
};

void expectShown(const Case& c) {
    ASSERT_TRUE(pause.isTaken) << c.label;
    if (c.want.now.empty()) {
        // Wherever play stopped: the values there, in measure 3 or later.
        const Shown there = mapAt(pause.shown.now);
        EXPECT_EQ(pause.shown.tempo, there.tempo) << c.label << " at " << pause.shown.now;
        EXPECT_EQ(pause.shown.meter, there.meter) << c.label << " at " << pause.shown.now;
        EXPECT_EQ(there.tempo, "140 x1.00") << c.label << " stopped at " << pause.shown.now;
        return;
    }
    EXPECT_EQ(pause.shown.now, c.want.now) << c.label;
    EXPECT_EQ(pause.shown.tempo, c.want.tempo) << c.label;
    EXPECT_EQ(pause.shown.meter, c.want.meter) << c.label << "\n" << test::screenText();
    if (!c.onlyNowMoves) return;
    EXPECT_GT(watch.frames, 0) << c.label;
    for (const std::string& s : watch.stale) ADD_FAILURE() << c.label << ": frame shows " << s;
}

// Each way Now moves while idle; the map is the song's, so every frame can be checked.
const Case kNowMoves[] = {
    {"goto a typed time", "<f5>3<ret>", {"3:01:000", "140 x1.00", "3/4"}},
    {"goto a typed time, then the beginning",
     "<f5>3<ret><c-home>",
     {"1:01:000", "100 x1.00", "4/4"}},
    {"next measure's last tick, twice", "<c-pgdn><c-pgdn>", {"2:04:119", "100 x1.00", "4/4"}},
    {"next measure's last tick, three times",
     "<c-pgdn><c-pgdn><c-pgdn>",
     {"3:03:119", "140 x1.00", "3/4"}},
    {"previous measure from 3:01:000", "<f5>3<ret><c-pgup>", {"2:01:000", "100 x1.00", "4/4"}},
    {"the song's end", "<c-end>", {"4:01:000", "140 x1.00", "3/4"}},
    {"goto Thru", "<f8>", {"3:01:000", "140 x1.00", "3/4"}, true, [] { time::setThru(960); }},
    {"goto From after Thru",
     "<f8><f7>",
     {"1:01:000", "100 x1.00", "4/4"},
     true,
     [] { time::setThru(960); }},
    {"the position bar's right arrow",
     "<click 23,79>",
     {"3:01:000", "140 x1.00", "3/4"},
     true,
     [] { time::setNow(840); }},
    {"the Rewind button", "w", {"1:01:000", "100 x1.00", "4/4"}, true, [] { time::setNow(960); }},
    {"the event view's cursor",
     "<c-f6><down><down><down><down><down><down><down><down>",
     {"3:01:000", "140 x1.00", "3/4"}},
    {"the event view's cursor back",
     "<c-f6><c-end><up><up><up><up><up>",
     {"2:03:000", "100 x1.00", "4/4"}},
    {"the Measure view's cursor", "<s-f6><right><right>", {"3:01:000", "140 x1.00", "3/4"}},
    {"the Goto prompt of the tempo map", "<a-v>pg3<ret><esc>", {"3:01:000", "140 x1.00", "3/4"}},
    // Play runs through measure 3 (the frames while playing are not checked), then Stop.
    {"stop after playing into measure 3", "<f4><idle 5><f4>", {"", "", ""}, false},
    {"loading a song saved at 3:01:000", "<a-f>lAT3.WRK<ret>", {"3:01:000", "140 x1.00", "3/4"}},
};

TEST_F(StatusFollowsNow, EveryWayNowMovesShowsTheTempoAndMeterThere) {
    for (const Case& c : kNowMoves) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        run(c);
        expectShown(c);
    }
}

// Map and offset edits: what the status shows at once, with no key after the edit.
const Case kEdits[] = {
    {"offset 3 by its key", "3", {"1:01:000", "100 x2.00", "4/4"}, false},
    {"offset 1 by its key", "1", {"1:01:000", "100 x0.50", "4/4"}, false},
    {"offset 3, then 2", "32", {"1:01:000", "100 x1.00", "4/4"}, false},
    {"offset 3 from the Realtime menu", "<a-r>3", {"1:01:000", "100 x2.00", "4/4"}, false},
    {"the tempo map's + on the first entry",
     "<a-v>p+<esc>",
     {"1:01:000", "101 x1.00", "4/4"},
     false},
    {"the tempo map's ] at 3:01:000",
     "<f5>3<ret><a-v>p]<esc>",
     {"3:01:000", "150 x1.00", "3/4"},
     false},
    {"the tempo dialog's +, kept", "<c-f5>++<ret>", {"1:01:000", "102 x1.00", "4/4"}, false},
    {"the tempo dialog's offset side",
     "<c-f5><tab><down><ret>",
     {"1:01:000", "100 x2.00", "4/4"},
     false},
    {"the meter map's delete of measure 3",
     "<f5>3<ret><a-v>rd<esc>",
     {"1:01:000", "100 x1.00", "4/4"},
     false},
    {"the meter dialog at 1:01:000", "<a-s>e3<ret>", {"1:01:000", "100 x1.00", "3/4"}, false},
};

TEST_F(StatusFollowsNow, EveryMapAndOffsetEditShowsAtOnce) {
    for (const Case& c : kEdits) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        run(c);
        expectShown(c);
    }
}

}  // namespace
}  // namespace tram::app
