// Step recording on the headless screen with the real driver on the virtual interface: keys
// and notes played at MIDI In in one script, then the record track as the window leaves it.
// Expected events are worked out by hand from the steps.
#include "views/step_record_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <variant>
#include <vector>

#include "midi/play_fixture.h"
#include "platform/key_codes.h"
#include "screen/events.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "store/work_changed.h"
#include "support/headless_screen.h"
#include "time/markers.h"

namespace tram::views {
namespace {

namespace keys = platform::key_codes;
using Bytes = std::vector<std::uint8_t>;

// One step of the script: a key, or bytes arriving at MIDI In.
using Step = std::variant<int, Bytes>;
std::deque<Step> steps;

// The window polls for keys; each poll first lets one pending MIDI arrival happen.
int peekScript() {
    if (steps.empty()) return keys::Quit;
    if (const Bytes* midi = std::get_if<Bytes>(&steps.front())) {
        const Bytes bytes = *midi;
        steps.pop_front();
        platform::manualMidiIn(bytes);
        return 0;
    }
    return std::get<int>(steps.front());
}
int readScript() {
    const int key = peekScript();
    if (key != 0 && !steps.empty()) steps.pop_front();
    return key;
}

Bytes on(std::uint8_t key) {
    return {0x90, key, 100};
}
Bytes off(std::uint8_t key) {
    return {0x80, key, 0};
}

struct Stored {
    store::Tick time;
    std::uint8_t key;
    std::uint16_t duration;
    bool operator==(const Stored&) const = default;
};

class StepRecord : public midi::test::PlayTest {
  protected:
    void SetUp() override {
        PlayTest::SetUp();
        ASSERT_NE(test::startHeadlessScreen(), nullptr);
        screen::initMouse();
        ASSERT_EQ(screen::createMessageLine(), 1);
        screen::setKeyPeek(peekScript);
        screen::setKeyReader(readScript);
        steps.clear();
    }
    void TearDown() override {
        screen::setKeyPeek(nullptr);
        screen::setKeyReader(nullptr);
        PlayTest::TearDown();
    }
    static std::vector<Stored> track0() {
        std::vector<Stored> out;
        const store::EventList& list = store::trackTable.tracks[0].events;
        for (std::uint32_t i = 0; i < list.count; ++i) {
            const store::Event& e = store::eventAddress(list)[i];
            out.push_back({e.time, e.data1, e.duration});
        }
        return out;
    }
};

TEST_F(StepRecord, QuarterStepsFollowTheStepSize) {
    steps = {on(60), off(60), on(62), off(62), keys::Return};
    stepRecordCommand();
    EXPECT_EQ(track0(), (std::vector<Stored>{{0, 60, 119}, {120, 62, 119}}));
    EXPECT_EQ(time::nowTick(), 240u) << "two steps taken";
    EXPECT_FALSE(store::trackTable.tracks[0].flags & store::kTrackMuted);
    EXPECT_TRUE(store::isWorkChanged());
}

TEST_F(StepRecord, ChordTakesOneStepAfterTheLastKeyIsUp) {
    steps = {on(60), on(64), on(67), off(60), off(64), off(67), on(72), off(72), keys::Return};
    stepRecordCommand();
    EXPECT_EQ(track0(),
              (std::vector<Stored>{{0, 60, 119}, {0, 64, 119}, {0, 67, 119}, {120, 72, 119}}));
}

TEST_F(StepRecord, GoingBackGivesASortedTake) {
    steps = {on(60), off(60), on(62), off(62), '-', '-', on(64), off(64), keys::Return};
    stepRecordCommand();
    const std::vector<Stored> got = track0();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(),
                               [](const Stored& a, const Stored& b) { return a.time < b.time; }));
    EXPECT_EQ(got[2], (Stored{120, 62, 119}));
}

TEST_F(StepRecord, StepSizeZeroNeverMovesAndEscapeStillLeaves) {
    // As "Other..." leaves it after a 0 was typed, with Follow step-size for the duration.
    stepRecord.sizeChoice = kOtherChoice;
    stepRecord.stepSize = 0;
    steps = {on(60), off(60), on(62), off(62), keys::Escape, 'y'};
    stepRecordCommand();
    EXPECT_EQ(stepRecord.duration, 1) << "Follow step-size with a step of 0";
    EXPECT_EQ(time::nowTick(), 0u);
    EXPECT_TRUE(steps.empty()) << "every step was taken: Auto advance did not hang";
    EXPECT_TRUE(track0().empty()) << "abandoned";
}

TEST_F(StepRecord, KeptStepTakeClearsUndo) {
    store::undoStore.label = "Quantize";
    store::undoStore.phase = store::UndoPhase::Saved;
    steps = {on(60), off(60), keys::Return};
    stepRecordCommand();
    EXPECT_FALSE(store::isUndoAvailable());
    EXPECT_TRUE(time::markers.moved);
}

TEST_F(StepRecord, SpaceAdvancesAndEscapeWithNothingStoredLeavesAtOnce) {
    time::setNow(480);
    steps = {' ', ' ', keys::Escape};
    stepRecordCommand();
    EXPECT_EQ(time::nowTick(), 720u);
    EXPECT_TRUE(track0().empty());
}

}  // namespace
}  // namespace tram::views
