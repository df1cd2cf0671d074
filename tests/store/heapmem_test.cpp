/*
 * Tests a heap that hands out handles for blocks in an arena counted in 16-byte paragraphs. A
 * block is one header paragraph plus its data, so a block at paragraph p with size n is followed
 * by one at p + n + 1. The usual test makes a small arena, allocates, releases, locks or resizes,
 * and then compares heapBlocks() with a layout worked out by hand. Reported messages are captured
 * and checked as well, including the cases where nothing may be reported. The last group damages
 * headers and the bytes around the arena to see how checkHeap() and allocateBlock() react.
 */
#include "store/heapmem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/test_state.h"

namespace tram::store {
namespace {

// Paragraph numbers start at 1, so in a fresh arena the first block's header is paragraph 1.
struct Expected {
    // Where the header lies; the data begins one paragraph later.
    std::uint32_t paragraph;
    // Data paragraphs without the header, so 0 is a valid size for a block that is header alone.
    std::uint32_t size;
    Handle handle;  // kNoHandle: free
    // Signed, because one unlock too many takes the count below zero.
    int locks;
};

// The count check must be fatal, since the loop indexes got by the length of want. A fatal failure
// leaves just this helper, so the calling test runs on.
void expectLayout(const std::vector<Expected>& want) {
    const std::vector<HeapBlock> got = heapBlocks();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].paragraph, want[i].paragraph) << "block " << i;
        EXPECT_EQ(got[i].size, want[i].size) << "block " << i;
        EXPECT_EQ(got[i].handle, want[i].handle) << "block " << i;
        EXPECT_EQ(got[i].locks, want[i].locks) << "block " << i;
    }
}

class HeapTest : public test::StateTest {
  protected:
    // A 100-paragraph arena keeps layouts small enough to write down by hand.
    void useSmallArena(std::uint32_t paragraphs = 100) {
        // With no minimum and no reserve, the maximum alone decides the arena size.
        ASSERT_TRUE(createHeap(0, paragraphs, 0));
    }
};

TEST_F(HeapTest, CreationTakesTheOfferLessTheReserveCappedAtTheMaximum) {
    struct Case {
        const char* label;
        std::uint32_t minimum, maximum, reserve;
        bool ok;
        std::uint32_t arena;
    };
    // The offer is 0xFFFF paragraphs, and a successful row gets the smaller of the maximum and
    // offer minus reserve: 0xFFFF - 1 = 0xFFFE in the first row, 4000 in the third. Creation fails
    // once minimum plus reserve exceeds the offer: 0xFFFE + 1 still fits, 0xFFFF + 1 does not.
    const Case cases[] = {
        {"start-up defaults", 250, 0xFFFF, 1, true, 0xFFFE},
        {"H2000 leaves 2000 paragraphs", 250, 0xFFFF, 2000, true, 0xFFFF - 2000},
        {"maximum caps the arena", 250, 4000, 1, true, 4000},
        {"minimum plus reserve just fits", 0xFFFE, 0xFFFF, 1, true, 0xFFFE},
        {"minimum plus reserve above the offer", 0xFFFF, 0xFFFF, 1, false, 0},
        {"reserve alone above the offer", 250, 0xFFFF, 0x10000, false, 0},
    };
    for (const Case& c : cases) {
        // Each row starts from a reset heap, so its result cannot depend on the arena of the row
        // before.
        resetHeap();
        EXPECT_EQ(createHeap(c.minimum, c.maximum, c.reserve), c.ok) << c.label;
        // A failing row ends here, so its arena value of 0 is not compared.
        if (!c.ok) continue;
        EXPECT_EQ(arenaParagraphs(), c.arena) << c.label;
        expectLayout({{1, c.arena - 1, kNoHandle, 0}});
    }
}

TEST_F(HeapTest, SizesRoundUpToParagraphsBehindOneHeader) {
    useSmallArena();
    // A request for zero bytes still yields a handle and a non-null address, which sets it apart
    // from a failed allocation.
    const Handle empty = allocateBlock(0);
    const Handle seventeen = allocateBlock(17);
    const Handle sixteen = allocateBlock(16);
    ASSERT_NE(empty, kNoHandle);
    EXPECT_NE(blockAddress(empty), nullptr);
    // The size reported is the rounded one: 17 bytes take two paragraphs.
    EXPECT_EQ(blockBytes(seventeen), 32u);
    // 1: header only; 2-4: 17 bytes; 5-6: 16 bytes; 7-100 free.
    expectLayout(
        {{1, 0, empty, 0}, {2, 2, seventeen, 0}, {5, 1, sixteen, 0}, {7, 93, kNoHandle, 0}});
    // The free block's own header is not counted: paragraphs 8 to 100 make 93.
    EXPECT_EQ(freeBytes(), 93u * 16);
    EXPECT_TRUE(test::capturedMessages().empty());
}

TEST_F(HeapTest, ReleasingEverythingLeavesOneFreeBlock) {
    useSmallArena();
    std::vector<Handle> handles;
    for (std::uint32_t bytes : {5u, 100u, 0u, 48u, 300u, 16u})
        handles.push_back(allocateBlock(bytes));
    // Release out of order so both neighbours merge.
    for (int i : {1, 3, 5, 0, 4, 2}) EXPECT_TRUE(releaseBlock(handles[i]));
    // Releasing index 4 joins the holes on both its sides, and index 2 closes the last gap, so one
    // header and 99 data paragraphs remain.
    expectLayout({{1, 99, kNoHandle, 0}});
    EXPECT_EQ(handlesInUse(), 0);
    // The high-water mark keeps the peak of six handles although none is in use any more.
    EXPECT_EQ(handleHighWater(), 6);
}

TEST_F(HeapTest, FirstFitReusesTheLowestHoleAndSplitsIt) {
    useSmallArena();
    const Handle a = allocateBlock(10 * 16);
    const Handle b = allocateBlock(10 * 16);
    releaseBlock(a);
    const Handle c = allocateBlock(4 * 16);
    EXPECT_EQ(c, a);  // the lowest free slot is taken again
    // The hole at 1-11 has 11 paragraphs with its header. The new block takes 1-5, which leaves a
    // header at 6 and five data paragraphs.
    expectLayout({{1, 4, c, 0}, {6, 5, kNoHandle, 0}, {12, 10, b, 0}, {23, 77, kNoHandle, 0}});
}

TEST_F(HeapTest, CompactionSlidesUnlockedBlocksAndLeavesLockedOnesInPlace) {
    useSmallArena();
    const Handle a = allocateBlock(10 * 16);  // 1-11
    const Handle b = allocateBlock(10 * 16);  // 12-22
    const Handle c = allocateBlock(10 * 16);  // 23-33
    // The pattern shows later that the contents moved along with the block.
    std::memset(blockAddress(b), 0x5B, 160);
    void* lockedAt = lockBlock(c);
    releaseBlock(a);
    compactHeap();
    // Block b slid from 12 to 1. The 11 paragraphs it gave up cannot pass the locked c, so they
    // stay as a separate hole in front of it.
    expectLayout({{1, 10, b, 0}, {12, 10, kNoHandle, 0}, {23, 10, c, 1}, {34, 66, kNoHandle, 0}});
    EXPECT_EQ(blockAddress(c), lockedAt);
    const auto* moved = static_cast<const std::uint8_t*>(blockAddress(b));
    for (int i = 0; i < 160; ++i) ASSERT_EQ(moved[i], 0x5B) << i;
}

TEST_F(HeapTest, AllocationCompactsWhenNoHoleIsBigEnough) {
    useSmallArena();
    const Handle a = allocateBlock(40 * 16);  // 1-41
    const Handle b = allocateBlock(20 * 16);  // 42-62
    const Handle c = allocateBlock(30 * 16);  // 63-93, free 94-100
    releaseBlock(a);
    releaseBlock(c);
    // Holes of 40 and 37 paragraphs; 50 fits only after b slides down.
    const Handle d = allocateBlock(50 * 16);
    ASSERT_NE(d, kNoHandle);
    expectLayout({{1, 20, b, 0}, {22, 50, d, 0}, {73, 27, kNoHandle, 0}});
    // One paragraph more than the 27 left, and with a single hole compaction has nothing to gain.
    EXPECT_EQ(allocateBlock(28 * 16), kNoHandle);
    EXPECT_TRUE(test::capturedMessages().empty());  // out of memory is the caller's to report
}

TEST_F(HeapTest, ResizeGrowsInPlaceShrinksAndMoves) {
    useSmallArena();
    const Handle a = allocateBlock(2 * 16);  // 1-3, free 4-100
    void* at = blockAddress(a);
    // The three extra paragraphs come from the free block behind, whose header moves from 4 to 7.
    ASSERT_TRUE(resizeBlock(a, 5 * 16));
    EXPECT_EQ(blockAddress(a), at);
    expectLayout({{1, 5, a, 0}, {7, 93, kNoHandle, 0}});
    // The two paragraphs given up join the free block behind instead of forming a hole of their
    // own.
    ASSERT_TRUE(resizeBlock(a, 3 * 16));
    expectLayout({{1, 3, a, 0}, {5, 95, kNoHandle, 0}});

    std::memset(blockAddress(a), 0x11, 48);
    const Handle b = allocateBlock(16);  // 5-6 right behind a
    // With b directly behind, a cannot grow where it is. It keeps its handle but moves to 7, and
    // its old place at 1-4 becomes a hole.
    ASSERT_TRUE(resizeBlock(a, 6 * 16));
    EXPECT_NE(blockAddress(a), at);
    expectLayout({{1, 3, kNoHandle, 0}, {5, 1, b, 0}, {7, 6, a, 0}, {14, 86, kNoHandle, 0}});
    const auto* bytes = static_cast<const std::uint8_t*>(blockAddress(a));
    for (int i = 0; i < 48; ++i) ASSERT_EQ(bytes[i], 0x11) << i;
}

TEST_F(HeapTest, AMoveThatCompactsCopiesFromWhereTheBlockWentAndNeedsNoSlot) {
    useSmallArena(20);
    const Handle x = allocateBlock(10 * 16);  // 1-11
    const Handle a = allocateBlock(2 * 16);   // 12-14
    const Handle y = allocateBlock(16);       // 15-16, free 17-20
    std::memset(blockAddress(a), 0x77, 32);
    releaseBlock(x);
    // Neither hole holds 12 paragraphs: the allocation compacts, a slides to 1
    // before it is copied, and its old place must be read from there.
    ASSERT_TRUE(resizeBlock(a, 12 * 16));
    // After compaction a is at 1-3, y at 4-5 and 6-20 is free. The larger copy takes 6-18, and
    // then the old place at 1-3 is released.
    expectLayout({{1, 2, kNoHandle, 0}, {4, 1, y, 0}, {6, 12, a, 0}, {19, 1, kNoHandle, 0}});
    const auto* bytes = static_cast<const std::uint8_t*>(blockAddress(a));
    for (int i = 0; i < 32; ++i) ASSERT_EQ(bytes[i], 0x77) << i;
    EXPECT_TRUE(checkHeap());
}

TEST_F(HeapTest, AMoveSucceedsWithEverySlotInUse) {
    for (int i = 0; i < kHandleSlots; ++i) ASSERT_NE(allocateBlock(0), kNoHandle);
    // Growing must move the block while its handle stays the same. A move that took a second slot
    // for the new copy would fail here, as none is left.
    ASSERT_TRUE(resizeBlock(0, 100));  // block 1 sits right behind block 0
    EXPECT_EQ(blockBytes(0), 112u);
    EXPECT_TRUE(test::capturedMessages().empty());
    EXPECT_TRUE(checkHeap());
}

TEST_F(HeapTest, GrowingIntoAFreeNeighbourTakesAllOfItWhenItFitsExactly) {
    useSmallArena();
    const Handle a = allocateBlock(16);         // 1-2
    const Handle hole = allocateBlock(3 * 16);  // 3-6
    const Handle c = allocateBlock(16);         // 7-8
    releaseBlock(hole);
    ASSERT_TRUE(resizeBlock(a, 5 * 16));  // needs 4 paragraphs: the whole hole with its header
    // Block a now ends at 6, right before c, with no empty free block left between them.
    expectLayout({{1, 5, a, 0}, {7, 1, c, 0}, {9, 91, kNoHandle, 0}});
}

TEST_F(HeapTest, ALockedBlockThatCannotGrowInPlaceFailsUnchanged) {
    useSmallArena();
    const Handle a = allocateBlock(16);
    const Handle b = allocateBlock(16);
    lockBlock(a);
    // The tail has 95 free paragraphs, but b blocks growth in place and the lock forbids a move.
    EXPECT_FALSE(resizeBlock(a, 10 * 16));
    expectLayout({{1, 1, a, 1}, {3, 1, b, 0}, {5, 95, kNoHandle, 0}});
}

TEST_F(HeapTest, ResizeFailsWithoutAnyFreeBlock) {
    useSmallArena(3);
    const Handle a = allocateBlock(2 * 16);  // the whole arena
    // The block chain holds no free entry at all, so the search for room must cope with finding
    // none.
    EXPECT_FALSE(resizeBlock(a, 3 * 16));
    expectLayout({{1, 2, a, 0}});
}

TEST_F(HeapTest, TotalShrinkWarnsAndStillShrinks) {
    useSmallArena();
    const Handle a = allocateBlock(4 * 16);
    // Shrinking to nothing counts as success: the handle and header stay, and the four data
    // paragraphs join the tail. The warning is still captured with kind "error".
    ASSERT_TRUE(resizeBlock(a, 0));
    EXPECT_TRUE(test::wasReported("shrinkBlock()"));
    ASSERT_EQ(test::capturedMessages().size(), 1u);
    EXPECT_EQ(test::capturedMessages()[0].kind, "error");
    EXPECT_EQ(test::capturedMessages()[0].detail, "warning: Total shrink");
    expectLayout({{1, 0, a, 0}, {2, 98, kNoHandle, 0}});
}

TEST_F(HeapTest, RequestsBeyondTheLargestBlockFailQuietly) {
    // The last value rounds up to 0xFFFF paragraphs, one more than the whole default arena. With
    // 0xFFFFFFFF, adding 15 in 32 bits would wrap to 14 and turn the request into one for zero
    // paragraphs.
    for (std::uint32_t bytes : {0xFFFFu * 16, 0xFFFFFFFFu, 0xFFFEu * 16 + 1}) {
        EXPECT_EQ(allocateBlock(bytes), kNoHandle) << bytes;
    }
    const Handle a = allocateBlock(16);
    EXPECT_FALSE(resizeBlock(a, 0xFFFFFFFF));
    EXPECT_EQ(blockBytes(a), 16u);
    EXPECT_TRUE(test::capturedMessages().empty());
    EXPECT_TRUE(checkHeap());
}

TEST_F(HeapTest, TheWholeDefaultArenaCanBeOneBlock) {
    // 0xFFFD data paragraphs and one header fill the default arena of 0xFFFE exactly.
    const Handle a = allocateBlock(0xFFFDu * 16);
    ASSERT_NE(a, kNoHandle);
    EXPECT_EQ(freeBytes(), 0u);
    EXPECT_TRUE(checkHeap());
}

TEST_F(HeapTest, TheAllocationAfterTheLastSlotIsOutOfHandles) {
    // Zero-byte blocks cost one paragraph each, so the handle table is used up before the arena.
    for (int i = 0; i < kHandleSlots; ++i) ASSERT_NE(allocateBlock(0), kNoHandle) << i;
    EXPECT_TRUE(test::capturedMessages().empty());
    EXPECT_EQ(allocateBlock(0), kNoHandle);
    EXPECT_TRUE(test::wasReported("Out of handles"));
    // rfind with position 0 compares at the start alone, so this tests for a prefix.
    EXPECT_EQ(test::capturedMessages()[0].detail.rfind("heapmem:", 0), 0u);
    releaseBlock(7);
    EXPECT_EQ(allocateBlock(0), 7);
}

TEST_F(HeapTest, BadHandlesAreReportedAndChangeNothing) {
    const Handle live = allocateBlock(16);
    const Handle released = allocateBlock(16);
    releaseBlock(released);
    struct Case {
        const char* label;
        Handle handle;
        const char* message;
    };
    const Case cases[] = {
        {"null handle", kNoHandle, "Attempt to use null handle"},
        {"outside the table", static_cast<Handle>(kHandleSlots), "Attempt to use null handle"},
        {"released slot", released, "Attempt to access null segment"},
    };
    for (const Case& c : cases) {
        // Cleared for each row so that the count below covers this row's calls alone.
        test::resetCapturedMessages();
        EXPECT_FALSE(releaseBlock(c.handle)) << c.label;
        EXPECT_FALSE(resizeBlock(c.handle, 32)) << c.label;
        EXPECT_EQ(lockBlock(c.handle), nullptr) << c.label;
        EXPECT_FALSE(unlockBlock(c.handle)) << c.label;
        EXPECT_EQ(blockAddress(c.handle), nullptr) << c.label;
        // Five calls but four messages: not each of them reports a bad handle.
        ASSERT_EQ(test::capturedMessages().size(), 4u) << c.label;
        for (const auto& m : test::capturedMessages()) EXPECT_EQ(m.main, c.message) << c.label;
    }
    EXPECT_TRUE(isLiveHandle(live));
    EXPECT_EQ(handlesInUse(), 1);
}

TEST_F(HeapTest, LockCountsNestSaturateAndGoNegative) {
    const Handle a = allocateBlock(16);
    lockBlock(a);
    lockBlock(a);
    unlockBlock(a);
    EXPECT_EQ(lockCount(a), 1);
    unlockBlock(a);
    EXPECT_TRUE(test::capturedMessages().empty());
    // The surplus unlock is reported, yet the count still drops to -1.
    unlockBlock(a);
    EXPECT_TRUE(test::wasReported("Unlock of unlocked block"));
    EXPECT_EQ(lockCount(a), -1);

    const Handle b = allocateBlock(16);
    for (int i = 0; i < 127; ++i) lockBlock(b);
    test::resetCapturedMessages();
    // The 128th lock reports once and leaves the count at 127, but still returns the address.
    EXPECT_NE(lockBlock(b), nullptr);
    EXPECT_EQ(lockCount(b), 127);
    EXPECT_EQ(test::capturedMessages().size(), 1u);
}

TEST_F(HeapTest, ANegativeLockCountStillLetsTheBlockMove) {
    useSmallArena();
    const Handle a = allocateBlock(16);
    const Handle b = allocateBlock(16);
    unlockBlock(b);
    releaseBlock(a);
    compactHeap();
    // Only a count above zero pins a block. The -1 moves along with b from 3 to 1.
    expectLayout({{1, 1, b, -1}, {3, 97, kNoHandle, 0}});
}

TEST_F(HeapTest, FixedBlocksStayPutAndAreReleasedByAddress) {
    useSmallArena();
    const Handle before = allocateBlock(16);
    void* window = allocateFixed(100);
    ASSERT_NE(window, nullptr);
    releaseBlock(before);
    compactHeap();
    // allocateFixed() returns an address and no handle, so the fields are compared one by one
    // instead of through expectLayout.
    const std::vector<HeapBlock> blocks = heapBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].paragraph, 3u);
    // A fixed block carries one lock from the start, which is what keeps compaction from moving
    // it.
    EXPECT_EQ(blocks[1].locks, 1);
    releaseFixed(window);
    expectLayout({{1, 99, kNoHandle, 0}});
    EXPECT_TRUE(test::capturedMessages().empty());
    int local = 0;
    // The address of a stack variable belongs to no block in the arena.
    releaseFixed(&local);
    EXPECT_TRUE(test::wasReported("Bad free"));
    EXPECT_EQ(allocateFixed(0xFFFF), nullptr);  // 4096 paragraphs do not fit in 100
}

TEST_F(HeapTest, GiveBackKeepsTheTailAwayUntilTakeBack) {
    useSmallArena();
    const Handle a = allocateBlock(10 * 16);
    const Handle b = allocateBlock(10 * 16);
    releaseBlock(a);
    giveBack();  // compacts: b at 1-11, the tail 12-100 goes to the system
    EXPECT_EQ(arenaParagraphs(), 11u);
    expectLayout({{1, 10, b, 0}});
    // The arena now ends with b, so even one paragraph cannot be found until takeBack().
    EXPECT_EQ(allocateBlock(16), kNoHandle);
    EXPECT_TRUE(checkHeap());
    EXPECT_TRUE(takeBack());
    EXPECT_EQ(arenaParagraphs(), 100u);
    expectLayout({{1, 10, b, 0}, {12, 88, kNoHandle, 0}});
    EXPECT_TRUE(takeBack());  // nothing given back: nothing to do
    EXPECT_TRUE(test::capturedMessages().empty());
}

TEST_F(HeapTest, GiveBackKeepsEverythingWhenALockedBlockSitsAtTheTop) {
    useSmallArena(22);
    const Handle a = allocateBlock(10 * 16);  // 1-11
    const Handle b = allocateBlock(10 * 16);  // 12-22: the whole rest
    lockBlock(b);
    releaseBlock(a);
    // The one hole lies below the locked b, which compaction cannot move, so there is no free tail
    // to give away.
    giveBack();
    EXPECT_EQ(arenaParagraphs(), 22u);
    takeBack();
    expectLayout({{1, 10, kNoHandle, 0}, {12, 10, b, 1}});
}

class HeapCheckTest : public HeapTest {
  protected:
    // The base set-up runs first, so the small arena is created on top of the state it prepares.
    void SetUp() override {
        HeapTest::SetUp();
        useSmallArena();
        a = allocateBlock(10 * 16);  // 1-11
        b = allocateBlock(10 * 16);  // 12-22, free 23-100
    }
    // The header is the paragraph just before the data, and the tests below overwrite its first
    // two bytes, the block size. The pointer holds only while the block stays in place.
    std::uint8_t* headerOf(Handle h) { return static_cast<std::uint8_t*>(blockAddress(h)) - 16; }
    Handle a = kNoHandle;
    Handle b = kNoHandle;
};

TEST_F(HeapCheckTest, ASoundHeapPassesSilently) {
    EXPECT_TRUE(checkHeap());
    // The second pass compares against the sums that the first one took.
    EXPECT_TRUE(checkHeap());
    EXPECT_TRUE(test::capturedMessages().empty());
}

TEST_F(HeapCheckTest, ABlockReachingPastTheArenaFails) {
    const std::uint16_t huge = 0x2000;
    // From paragraph 12, 0x2000 (8192) paragraphs reach far beyond the arena's end at 100.
    std::memcpy(headerOf(b), &huge, 2);
    EXPECT_FALSE(checkHeap());
    EXPECT_TRUE(test::wasReported("chkheap handle 1 seg 12 out of range"));
}

TEST_F(HeapCheckTest, ABrokenChainIsReportedButDoesNotFailTheCheck) {
    std::memset(blockAddress(a), 0xFF, 160);
    const std::uint16_t shorter = 5;  // the walk lands in a's data and jumps past the end
    // With size 5 the next header is looked for at 1 + 5 + 1 = 7, inside the data of a, where the
    // 0xFF fill reads as a size of 0xFFFF.
    std::memcpy(headerOf(a), &shorter, 2);
    EXPECT_TRUE(checkHeap());
    EXPECT_TRUE(test::wasReported("contiguity test failed"));
}

TEST_F(HeapCheckTest, AFreeBlockClaimingToReachPastTheArenaIsNotHandedOut) {
    // The free block at 23 says it holds 100 paragraphs; the arena ends at 100.
    const std::uint16_t claimed = 100;
    // Paragraph 1 plus 22 is the free block's header at 23, whose real size is 77.
    std::memcpy(headerOf(a) + 22 * 16, &claimed, 2);
    // The request matches the claimed size exactly, but the block would end at 123.
    EXPECT_EQ(allocateBlock(100 * 16), kNoHandle);
    EXPECT_TRUE(test::wasReported("bad allocB()"));
    EXPECT_EQ(test::capturedMessages()[0].detail.rfind("heapmem:", 0), 0u);
}

TEST_F(HeapCheckTest, WritesJustOutsideTheArenaAreNoticedOnce) {
    // Takes the sums that the changes below are measured against.
    checkHeap();
    // XOR changes the byte whatever value it held before.
    headerOf(a)[-1] ^= 0x01;  // the last byte below the arena
    auto* arenaEnd = headerOf(a) + 100 * 16;
    arenaEnd[0] ^= 0x80;  // the first byte above it
    EXPECT_TRUE(checkHeap());
    EXPECT_TRUE(test::wasReported("bad vector checksum()"));
    EXPECT_TRUE(test::wasReported("HiMem checksum changed"));
    test::resetCapturedMessages();
    EXPECT_TRUE(checkHeap());  // the new sums were taken
    EXPECT_TRUE(test::capturedMessages().empty());
}

}  // namespace
}  // namespace tram::store
