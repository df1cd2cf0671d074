/*
 * Checks that clearing the undo store gives back its event memory and empties its label, and that
 * the label is shown only while the phase is CutSaved or Saved.
 */
#include "store/undo.h"

#include <gtest/gtest.h>

#include "support/test_state.h"

namespace tram::store {
namespace {

class Undo : public test::StateTest {};

TEST_F(Undo, ClearReleasesWhatWasSavedAndOffersNothing) {
    // Taken before the allocation, so the equal count after clearUndo proves the block came back.
    const std::uint32_t freeBefore = freeBytes();
    ASSERT_NE(allocateEventList(undoStore.saved[7], 4), nullptr);
    undoStore.isSaved[7] = true;
    undoStore.label = "Quantize";
    undoStore.phase = UndoPhase::Saved;
    EXPECT_TRUE(isUndoAvailable());
    clearUndo();
    EXPECT_FALSE(isUndoAvailable());
    EXPECT_EQ(freeBytes(), freeBefore);
    EXPECT_FALSE(undoStore.isSaved[7]);
    EXPECT_TRUE(undoStore.label.empty());
    EXPECT_TRUE(undoShownLabel().empty());
}

TEST_F(Undo, TheItemNamesTheOperationUntilItIsUndone) {
    undoStore.label = "Cut";
    // The label stays "Cut" throughout, so the phase alone decides what is shown.
    const std::pair<UndoPhase, std::string_view> kPhases[] = {
        {UndoPhase::Empty, ""},
        {UndoPhase::CutSaved, "Cut"},
        {UndoPhase::Saved, "Cut"},
        {UndoPhase::Undone, ""},
    };
    for (const auto& [phase, shown] : kPhases) {
        undoStore.phase = phase;
        EXPECT_EQ(undoShownLabel(), shown);
    }
}

}  // namespace
}  // namespace tram::store
