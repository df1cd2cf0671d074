/*
 * Runs the undo preparation and the Undo command on a headless screen, with scripted keys as the
 * user's answers. Every test starts from three events that the fixture puts on track 0. One fills
 * the heap so that no undo copy can be made, one changes the track and swaps the change back and
 * forth, and one calls Undo with nothing prepared. Results are read from the store and from the
 * command table's menu text.
 */
#include "app/undo_command.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/command_table.h"
#include "platform/headless_input.h"
#include "platform/key_codes.h"
#include "store/heapmem.h"
#include "store/track_table.h"
#include "store/work_changed.h"
#include "support/headless_screen.h"
#include "views/view_framework.h"

namespace tram::app {
namespace {

namespace keys = platform::key_codes;

class UndoCommand : public test::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        buildMenus();
        store::EventList& list = store::trackTable.tracks[0].events;
        // list.count is read anew on each pass, so the events go in at index 0, 1 and 2.
        for (store::Tick t : {0u, 480u, 960u})
            ASSERT_TRUE(store::insertEvent(list, list.count, {t, 0x90, 60, 64, 10}));
    }
    // Leaves about 4 KB free: room for the question box, not for a copy of a long track.
    void fillHeapButABox() {
        // Needs room for at least one block, since back() on an empty vector is undefined. The
        // dead handle that ends the loop is not stored.
        for (store::Handle h; store::isLiveHandle(h = store::allocateBlock(4096));)
            filler.push_back(h);
        store::releaseBlock(filler.back());
        filler.pop_back();
    }
    void TearDown() override {
        for (store::Handle h : filler) store::releaseBlock(h);
        ScreenTest::TearDown();
    }
    std::vector<store::Handle> filler;
};

TEST_F(UndoCommand, TooBigToSaveAsksAndTheAnswerDecides) {
    store::EventList& list = store::trackTable.tracks[0].events;
    ASSERT_NE(store::resizeEventList(list, 2000), nullptr);  // 16,000 bytes
    fillHeapButABox();
    // Legend: the answer, what the command is told.
    const struct {
        int key;
        UndoPreparation result;
    } kAnswers[] = {{'y', UndoPreparation::WithoutUndo},
                    {keys::Return, UndoPreparation::WithoutUndo},  // yes is the default
                    {'n', UndoPreparation::Abandon},
                    {keys::Escape, UndoPreparation::Abandon}};
    // The heap stays full between passes, so each answer meets the same lack of room.
    for (const auto& a : kAnswers) {
        platform::scriptKey(a.key);
        EXPECT_EQ(prepareUndoForSelection("Quantize"), a.result) << a.key;
        EXPECT_FALSE(store::isUndoAvailable());
        EXPECT_EQ(commandTableState.undoText, "Undo");
    }
}

TEST_F(UndoCommand, UndoThenRedoSwapsAndMarksTheWorkChanged) {
    ASSERT_EQ(prepareUndoForSelection("Slide"), UndoPreparation::Prepared);
    EXPECT_EQ(commandTableState.undoText, "Undo 'Slide'");
    store::deleteEvent(store::trackTable.tracks[0].events, 2);  // the command's change
    store::computeSongEnd();
    // The flag is cleared after the deletion, so the set flag checked below can only come from
    // undoCommand.
    store::clearWorkChanged();
    undoCommand();
    EXPECT_EQ(store::trackTable.tracks[0].events.count, 3);
    EXPECT_EQ(store::songEnd(), 960u);
    EXPECT_TRUE(store::isWorkChanged());
    EXPECT_EQ(commandTableState.undoText, "Undo");
    undoCommand();
    EXPECT_EQ(store::trackTable.tracks[0].events.count, 2);
    EXPECT_EQ(store::songEnd(), 480u);
    EXPECT_EQ(commandTableState.undoText, "Undo 'Slide'");
    EXPECT_TRUE(test::capturedMessages().empty());
}

TEST_F(UndoCommand, NothingToUndoIsReported) {
    platform::scriptKey(keys::Return);
    undoCommand();
    EXPECT_TRUE(test::wasReported("Nothing to Undo!"));
    EXPECT_FALSE(store::isWorkChanged());
}

}  // namespace
}  // namespace tram::app
