#include "app/edit_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/command_table.h"
#include "app/interaction_hooks.h"
#include "app/search_commands.h"
#include "app/startup_steps.h"
#include "app/transform_dialogs.h"
#include "app/undo_command.h"
#include "edit/clipboard.h"
#include "edit/edit_song.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "platform/term_session.h"
#include "store/heapmem.h"
#include "store/track_table.h"
#include "store/undo.h"
#include "store/work_changed.h"
#include "support/headless_screen.h"
#include "time/markers.h"

namespace tram::app {
namespace {

namespace keys = platform::key_codes;
using test::notesAt;
using test::put;
using test::timesOf;
using test::trackEvents;

class EditCommands : public test::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        buildMenus();
        selectMusicalTime();  // time fields read measure:beat:tick
        installInteractionHooks();
    }
    void TearDown() override {
        for (store::Handle h : filler) store::releaseBlock(h);
        ScreenTest::TearDown();
    }
    // Leaves about `bytes` free after compaction.
    void fillHeapBut(std::uint32_t bytes) {
        while (store::largestFree(true) > bytes + 2048) {
            const store::Handle h = store::allocateBlock(1024);
            if (!store::isLiveHandle(h)) break;
            filler.push_back(h);
        }
    }
    static int bells() { return test::headlessTerminal().bells + platform::bellCount(); }
    std::vector<store::Handle> filler;
};

// Typed into the dialogs: Tab to the time fields, each time replaced by what is typed.
void typeRange(int tabsToFrom, const char* from, const char* thru) {
    for (int i = 0; i < tabsToFrom; ++i) platform::scriptKey(keys::Tab);
    platform::scriptKeys(from);
    platform::scriptKey(keys::Tab);
    platform::scriptKeys(thru);
    platform::scriptKey(keys::Return);
}

// Thru before From beeps, and nothing changes: neither the clipboard nor the undo store.
TEST_F(EditCommands, ThruBeforeFromIsRefusedBeforeAnythingChanges) {
    put(trackEvents(0), notesAt({0, 500}));
    put(edit::clipboard.tracks[3], notesAt({7}));
    store::prepareCutUndo(0, false, 10);
    const int before = bells();
    for (void (*command)() : {cutCommand, copyCommand}) {
        typeRange(2, "3.1.0", "2.1.0");
        command();
    }
    typeRange(3, "3.1.0", "2.1.0");  // Slide: amount, units, filter, then the range
    slideCommand();
    EXPECT_EQ(bells() - before, 3);
    EXPECT_EQ(edit::clipboard.tracks[3].count, 1);
    EXPECT_EQ(store::undoStore.phase, store::UndoPhase::CutSaved);
    EXPECT_EQ(timesOf(trackEvents(0)), (std::vector<store::Tick>{0, 500}));
    EXPECT_FALSE(store::isWorkChanged());
}

// Quantize, then Undo twice: the quantized state comes back, the item alternating.
TEST_F(EditCommands, QuantizeThenUndoTwice) {
    put(trackEvents(0), notesAt({59, 61}));
    typeRange(4, "1.1.0", "2.1.0");
    quantizeCommand();
    EXPECT_EQ(timesOf(trackEvents(0)), (std::vector<store::Tick>{0, 120}));
    EXPECT_EQ(commandTableState.undoText, "Undo 'Quantize'");
    undoCommand();
    EXPECT_EQ(timesOf(trackEvents(0)), (std::vector<store::Tick>{59, 61}));
    EXPECT_EQ(commandTableState.undoText, "Undo");
    undoCommand();
    EXPECT_EQ(timesOf(trackEvents(0)), (std::vector<store::Tick>{0, 120}));
    EXPECT_EQ(commandTableState.undoText, "Undo 'Quantize'");
}

// A paste with a hole saves the shifted tracks too, so Undo moves them back.
TEST_F(EditCommands, UndoOfAPasteMovesTheShiftedTracksBack) {
    put(trackEvents(0), notesAt({1000}));
    store::setSelected(4, true);
    put(trackEvents(4), notesAt({200, 2000}));
    put(edit::clipboard.tracks[0], notesAt({0, 100}));
    platform::scriptKey(keys::Return);  // one repetition at Now (0), hole in the selected tracks
    pasteCommand();
    EXPECT_EQ(timesOf(trackEvents(0)), (std::vector<store::Tick>{0, 100, 1100}));
    EXPECT_EQ(timesOf(trackEvents(4)), (std::vector<store::Tick>{300, 2100}));
    EXPECT_EQ(commandTableState.undoText, "Undo 'Paste'");
    undoCommand();
    EXPECT_EQ(timesOf(trackEvents(0)), (std::vector<store::Tick>{1000}));
    EXPECT_EQ(timesOf(trackEvents(4)), (std::vector<store::Tick>{200, 2000}));
}

TEST_F(EditCommands, PastePastTheLimitsIsRefusedWithItsMessage) {
    store::Event* e = store::resizeEventList(trackEvents(0), 65000);
    ASSERT_NE(e, nullptr);
    for (std::uint32_t i = 0; i < 65000; ++i) e[i] = {i, 0x90, 60, 64, 1};
    put(edit::clipboard.tracks[0], notesAt({0, 10}));
    platform::scriptKeys("300");  // 600 events more than the track can hold
    platform::scriptKey(keys::Return);
    pasteCommand();
    EXPECT_TRUE(test::wasReported("Too many events to paste"));
    EXPECT_EQ(trackEvents(0).count, 65000);
    EXPECT_FALSE(store::isUndoAvailable());
}

// Room for the paste but not for the paste and its undo copies: the question, and No stops.
TEST_F(EditCommands, PasteTooBigForUndoAsksFirst) {
    store::Event* e = store::resizeEventList(trackEvents(0), 6000);  // 48 KB to save
    ASSERT_NE(e, nullptr);
    for (std::uint32_t i = 0; i < 6000; ++i) e[i] = {i, 0x90, 60, 64, 1};
    store::Event* c = store::resizeEventList(edit::clipboard.tracks[0], 2000);
    ASSERT_NE(c, nullptr);
    for (std::uint32_t i = 0; i < 2000; ++i) c[i] = {i, 0x90, 60, 64, 1};
    // Room for the 12,000-event result, but not once the 6,000-event copy is made.
    fillHeapBut(12000 * 8 + 4096);
    const struct {
        int answer;
        std::uint32_t count;
    } kAnswers[] = {{'n', 6000}, {'y', 12000}};
    ASSERT_GE(store::eventCapacity(store::Room::LargestAfterCompaction), 12000u);
    for (const auto& a : kAnswers) {
        platform::scriptKeys("3");
        platform::scriptKey(keys::Tab);
        platform::scriptKey('n');  // None: merge
        platform::scriptKey(keys::Return);
        platform::scriptKey(a.answer);
        pasteCommand();
        EXPECT_EQ(trackEvents(0).count, a.count) << a.answer;
        EXPECT_FALSE(store::isUndoAvailable()) << a.answer;
    }
}

// The clipboard count the status window shows follows a Copy.
TEST_F(EditCommands, CopyClearsUndoAndFillsTheClipboard) {
    put(trackEvents(0), notesAt({0, 100, 900}));
    store::prepareCutUndo(0, false, 1);
    typeRange(2, "1.1.0", "1.2.0");
    copyCommand();
    EXPECT_FALSE(store::isUndoAvailable());
    EXPECT_EQ(edit::clipboardEventCount(), 2u);
}

// Interpolate over a system-exclusive reference: reported once, the event untouched.
TEST_F(EditCommands, InterpolateReportsAnUnknownKindOnce) {
    put(trackEvents(0), {{0, 0xF0, 1, 0, 0}, {5, 0xF0, 2, 0, 0}, {9, 0x90, 60, 64, 1}});
    time::setThru(100);
    platform::scriptKey(keys::Return);
    platform::scriptKey(keys::Return);
    interpolateCommand();
    int reported = 0;
    for (const auto& m : test::capturedMessages()) reported += m.main == "Unknown event kind";
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(test::events(trackEvents(0))[1], (test::Ev{5, 0xF0, 2, 0, 0}));
}

TEST_F(EditCommands, SearchWithoutAMatchSaysSo) {
    put(trackEvents(0), notesAt({100}));
    time::setNow(50);
    platform::scriptKey(keys::Tab);
    platform::scriptKey(keys::Tab);
    platform::scriptKeys("D5");
    platform::scriptKey(keys::Return);
    searchCommand();
    EXPECT_TRUE(test::wasReported("No matches found in selected tracks"));
    EXPECT_EQ(time::nowTick(), 50u);
}

}  // namespace
}  // namespace tram::app
