/*
 * Fills two clipboard tracks from the shared heap, clears the clipboard, and checks that counts,
 * free bytes and handles return to their empty state.
 */
#include "edit/clipboard.h"

#include <gtest/gtest.h>

#include "store/heapmem.h"
#include "support/test_state.h"

namespace tram::edit {
namespace {

class Clipboard : public test::StateTest {};

TEST_F(Clipboard, ClearingGivesEveryEntryBackToTheHeap) {
    const std::uint32_t freeBefore = store::freeBytes();
    ASSERT_NE(store::allocateEventList(clipboard.tracks[0], 3), nullptr);
    ASSERT_NE(store::allocateEventList(clipboard.tracks[255], 5), nullptr);
    // The count sums events across tracks: 3 + 5 = 8.
    EXPECT_EQ(clipboardEventCount(), 8u);
    EXPECT_FALSE(isClipboardEmpty());
    clearClipboard();
    EXPECT_EQ(clipboardEventCount(), 0u);
    EXPECT_TRUE(isClipboardEmpty());
    // Compared with the figure taken before allocating, so a block left behind would show.
    EXPECT_EQ(store::freeBytes(), freeBefore);
    for (const auto& list : clipboard.tracks) EXPECT_EQ(list.handle, store::kNoHandle);
}

}  // namespace
}  // namespace tram::edit
