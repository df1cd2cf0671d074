/*
 * Manages one arena in which each block is a header paragraph followed by its data. A handle
 * indexes heap.slots, which holds the number of that header, while free blocks are chained through
 * their own headers in address order. Allocation takes the first free block that fits and compacts
 * once before it gives up. Compaction and resizing may move unlocked blocks and then rewrite their
 * slots, so paragraph numbers and addresses taken earlier go stale. createHeap has to succeed
 * before blocks can be allocated.
 */
#include "store/heapmem.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/error_report.h"
#include "platform/state_reset.h"

namespace tram::store {

namespace {

constexpr std::string_view kModule = "heapmem";

// Guard regions just below and above the arena catch writes that run off either
// end of a block: the consistency check compares their 32-bit word sums with the
// last ones taken (at creation, then at each check). 1 KiB below, 125 KiB above.
constexpr std::uint32_t kLowGuardWords = 256;
constexpr std::uint32_t kHighGuardWords = 32000;
constexpr std::uint32_t kLowGuardParagraphs = kLowGuardWords * 4 / kParagraphBytes;
constexpr std::uint32_t kHighGuardParagraphs = kHighGuardWords * 4 / kParagraphBytes;
constexpr std::uint8_t kGuardFill = 0xA5;
constexpr std::int8_t kMaxLockCount = 127;
constexpr std::int8_t kMinLockCount = -128;
// Paragraph numbers start here, so 0 stays free to mean "none".
constexpr std::uint32_t kArenaBase = 1;

struct alignas(16) Paragraph {
    std::uint8_t bytes[kParagraphBytes];
};

// The memory itself outlives a reset, so tests do not pay for a new megabyte each time.
struct HeapMemory {
    std::vector<Paragraph> paragraphs;  // low guard, arena, high guard
};
HeapMemory memory;

// The used blocks in slots and the free blocks from freeHead together tile the arena without gaps,
// a block of size s taking s + 1 paragraphs. Code that cuts, joins or moves blocks must preserve
// this.
struct HeapState {
    bool exists = false;
    std::uint32_t base = kArenaBase;  // first paragraph number of the arena
    std::uint32_t length = 0;         // paragraphs now in the arena (less while given back)
    std::uint32_t fullLength = 0;     // paragraphs as created
    std::uint32_t freeHead = 0;       // lowest free block, 0 = none
    std::array<std::uint16_t, kHandleSlots> slots{};  // header paragraph of each block, 0 = free
    int highWater = 0;                                // slots ever used; every scan stops here
    int lowestFree = 0;                               // no free slot lies below this
    std::uint32_t givenBack = 0;  // free tail handed to the system for a shell, 0 = none
    Paragraph savedHeader{};      // its header, kept while the system owns it
    std::uint32_t lowGuardSum = 0;
    std::uint32_t highGuardSum = 0;
    bool hasGuardSums = false;
    // Set while checkHeap runs, so a call made from inside it returns at once instead of
    // recursing.
    bool isChecking = false;
};

HeapState heap;

// Header field offsets inside a header paragraph.
constexpr std::size_t kSizeAt = 0;
// Has meaning only while the block is free: allocB leaves the old link in place, so it cannot tell
// a used block from a free one.
constexpr std::size_t kNextFreeAt = 2;
constexpr std::size_t kLockAt = 4;
constexpr std::size_t kReservedAt = 5;

// Bytes of the whole run (guards and arena), so copies may span paragraphs.
std::uint8_t* memoryBytes() {
    return reinterpret_cast<std::uint8_t*>(memory.paragraphs.data());
}
// Paragraph 1 maps to byte 64 × 16 = 1,024, right after the low guard. The number is not
// range-checked.
std::uint8_t* paragraphAt(std::uint32_t p) {
    return memoryBytes() + std::size_t{kLowGuardParagraphs + p - kArenaBase} * kParagraphBytes;
}

std::uint16_t read16(std::uint32_t p, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, paragraphAt(p) + at, sizeof v);
    return v;
}
void write16(std::uint32_t p, std::size_t at, std::uint32_t v) {
    const auto narrow = static_cast<std::uint16_t>(v);
    std::memcpy(paragraphAt(p) + at, &narrow, sizeof narrow);
}

std::uint32_t sizeOf(std::uint32_t p) {
    return read16(p, kSizeAt);
}
void setSize(std::uint32_t p, std::uint32_t size) {
    write16(p, kSizeAt, size);
}
std::uint32_t nextFree(std::uint32_t p) {
    return read16(p, kNextFreeAt);
}
void setNextFree(std::uint32_t p, std::uint32_t next) {
    write16(p, kNextFreeAt, next);
}
// The count is signed: zero and negative values both mean that the block may move.
std::int8_t lockOf(std::uint32_t p) {
    return static_cast<std::int8_t>(paragraphAt(p)[kLockAt]);
}
void setLock(std::uint32_t p, std::int8_t count) {
    paragraphAt(p)[kLockAt] = static_cast<std::uint8_t>(count);
}

// The first paragraph past the arena.
std::uint32_t arenaEnd() {
    return heap.base + heap.length;
}
// The paragraph just after this block. A block at 10 of size 3 has its data in 11 to 13 and ends
// at 14.
std::uint32_t blockEnd(std::uint32_t p) {
    return p + sizeOf(p) + 1;
}

// Rounds up, so 0 bytes need 0 paragraphs, 16 need 1 and 17 need 2. The sum is 64 bits wide
// because sizes near the 32-bit limit would otherwise wrap to a tiny result.
std::uint64_t paragraphsFor(std::uint32_t bytes) {
    return (std::uint64_t{bytes} + kParagraphBytes - 1) / kParagraphBytes;
}

bool isTableIndex(Handle handle) {
    return handle < kHandleSlots;
}

// The header paragraph of a handle's block, or 0 after reporting why there is none.
std::uint32_t blockOf(Handle handle) {
    if (!checkInvariant(isTableIndex(handle), "Attempt to use null handle", kModule)) return 0;
    const std::uint32_t p = heap.slots[handle];
    checkInvariant(p != 0, "Attempt to access null segment", kModule);
    return p;
}

std::uint32_t quietBlockOf(Handle handle) {
    return isTableIndex(handle) ? heap.slots[handle] : 0;
}

// Puts a block into the address-ordered free list, merging it with free neighbours.
void freeBlock(std::uint32_t p) {
    // The walk finds the free blocks on either side of p. The size in p's header must already be
    // right, because the merges use it.
    std::uint32_t previous = 0;
    std::uint32_t next = heap.freeHead;
    while (next != 0 && next < p) {
        previous = next;
        next = nextFree(next);
    }
    setNextFree(p, next);
    if (previous == 0)
        heap.freeHead = p;
    else
        setNextFree(previous, p);
    // The upper neighbour is absorbed first, so that a merge with the lower one takes over the
    // joined size and link. The extra 1 is the absorbed header turning into data: blocks at 10
    // (size 4), 15 (size 2) and 18 (size 5) become size 2 + 5 + 1 = 8 at 15, then 4 + 8 + 1 = 13
    // at 10.
    if (next != 0 && blockEnd(p) == next) {
        setSize(p, sizeOf(p) + sizeOf(next) + 1);
        setNextFree(p, nextFree(next));
    }
    if (previous != 0 && blockEnd(previous) == p) {
        setSize(previous, sizeOf(previous) + sizeOf(p) + 1);
        setNextFree(previous, nextFree(p));
    }
}

struct UsedBlock {
    std::uint32_t paragraph;
    int slot;
};

// The result is a snapshot, which lets compactHeap change slots while it loops over the blocks.
std::vector<UsedBlock> usedBlocksInOrder() {
    std::vector<UsedBlock> used;
    for (int i = 0; i < heap.highWater; ++i)
        if (heap.slots[i] != 0) used.push_back({heap.slots[i], i});
    std::sort(used.begin(), used.end(),
              [](const UsedBlock& a, const UsedBlock& b) { return a.paragraph < b.paragraph; });
    return used;
}

// The caller clears freeHead, starts tail at 0 and adds blocks in rising address order. Nothing is
// merged here, so a used block must lie between two added ones.
void appendFree(std::uint32_t p, std::uint32_t size, std::uint32_t& tail) {
    setSize(p, size);
    setNextFree(p, 0);
    if (tail == 0)
        heap.freeHead = p;
    else
        setNextFree(tail, p);
    tail = p;
}

// First fit over the free list; the used block keeps the lower part.
std::uint32_t takeFirstFit(std::uint32_t n) {
    std::uint32_t previous = 0;
    for (std::uint32_t p = heap.freeHead; p != 0; previous = p, p = nextFree(p)) {
        const std::uint32_t size = sizeOf(p);
        if (size < n) continue;
        std::uint32_t replacement = nextFree(p);
        // The remainder needs a header of its own. Taking 4 from a free block at 20 of size 10
        // leaves one at 25 of size 5; from size 5 it leaves a bare header of size 0.
        if (size > n) {
            const std::uint32_t rest = p + n + 1;
            setSize(rest, size - n - 1);
            setNextFree(rest, nextFree(p));
            replacement = rest;
        }
        if (previous == 0)
            heap.freeHead = replacement;
        else
            setNextFree(previous, replacement);
        return p;
    }
    return 0;
}

// allocB: a block of n data paragraphs with no handle yet, or 0. May compact.
std::uint32_t allocB(std::uint32_t n) {
    std::uint32_t p = takeFirstFit(n);
    if (p == 0) {
        // Compaction joins scattered gaps, so the second try can succeed where the first failed.
        compactHeap();
        p = takeFirstFit(n);
        if (p == 0) return 0;
    }
    if (!checkInvariant(p + n < arenaEnd(), "bad allocB()", kModule)) return 0;
    setSize(p, n);
    setLock(p, 0);
    paragraphAt(p)[kReservedAt] = 0;
    return p;
}

// Gives the last `by` paragraphs of a block (header included) to the free list.
void shrinkBlock(std::uint32_t p, std::uint32_t by) {
    // The cut-off part's header comes out of the paragraphs given up: shrinking a block at 10 of
    // size 8 by 3 leaves size 5 and a free block at 16 of size 2.
    const std::uint32_t size = sizeOf(p);
    if (!checkInvariant(by <= size, "Excessive shrink", kModule)) return;
    if (by == size) reportError("shrinkBlock()", "warning: Total shrink");
    if (by == 0) return;
    setSize(p, size - by);
    const std::uint32_t rest = blockEnd(p);
    setSize(rest, by - 1);
    freeBlock(rest);
}

// The free block that starts at paragraph q, with the free block before it.
bool findFreeAt(std::uint32_t q, std::uint32_t& previous) {
    previous = 0;
    for (std::uint32_t p = heap.freeHead; p != 0 && p <= q; previous = p, p = nextFree(p))
        if (p == q) return true;
    return false;
}

bool growInPlace(std::uint32_t p, std::uint32_t by) {
    const std::uint32_t q = blockEnd(p);
    std::uint32_t previous = 0;
    if (q >= arenaEnd() || !findFreeAt(q, previous)) return false;
    // The neighbour's header counts as room, since it turns into data once absorbed. Next to a
    // free block of size 3 a block can grow by 4; growing by 3 leaves a bare header.
    const std::uint32_t room = sizeOf(q) + 1;
    if (room < by) return false;
    std::uint32_t replacement = nextFree(q);
    if (room > by) {
        const std::uint32_t rest = q + by;
        const std::uint32_t link = nextFree(q);
        setSize(rest, room - by - 1);
        setNextFree(rest, link);
        replacement = rest;
    }
    if (previous == 0)
        heap.freeHead = replacement;
    else
        setNextFree(previous, replacement);
    // The header stays where it is, so addresses remain valid and a locked block can grow this way
    // too.
    setSize(p, sizeOf(p) + by);
    return true;
}

bool moveToNewBlock(Handle handle, std::uint32_t n) {
    if (lockOf(heap.slots[handle]) > 0) return false;
    // The old block is held until the copy is done, so the arena needs room for both at once.
    const std::uint32_t fresh = allocB(n);
    if (fresh == 0) return false;
    // The allocation may have compacted, moving the old block.
    const std::uint32_t old = heap.slots[handle];
    // resizeBlock comes here only to enlarge, so the old data fits in the new block.
    std::memcpy(paragraphAt(fresh + 1), paragraphAt(old + 1), sizeOf(old) * kParagraphBytes);
    setLock(fresh, lockOf(old));
    freeBlock(old);
    heap.slots[handle] = static_cast<std::uint16_t>(fresh);
    return true;
}

std::uint32_t sumWords(const std::uint8_t* bytes, std::uint32_t words) {
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < words; ++i) {
        std::uint32_t word;
        std::memcpy(&word, bytes + 4 * i, sizeof word);
        sum += word;
    }
    return sum;
}
const std::uint8_t* lowGuard() {
    return memoryBytes();
}
// Uses fullLength, not length, because the guard stays put while the free tail is given back.
const std::uint8_t* highGuard() {
    return memoryBytes() + std::size_t{kLowGuardParagraphs + heap.fullLength} * kParagraphBytes;
}

void checkGuards() {
    const std::uint32_t low = sumWords(lowGuard(), kLowGuardWords);
    const std::uint32_t high = sumWords(highGuard(), kHighGuardWords);
    // The first call after createHeap only records the sums. Later calls store the new sums even
    // after a mismatch, so one stray write is not reported again at each check.
    if (heap.hasGuardSums) {
        checkInvariant(low == heap.lowGuardSum, "bad vector checksum()", kModule);
        checkInvariant(high == heap.highGuardSum, "HiMem checksum changed", kModule);
    }
    heap.lowGuardSum = low;
    heap.highGuardSum = high;
    heap.hasGuardSums = true;
}

bool slotsInRange() {
    bool ok = true;
    for (int i = 0; i < heap.highWater; ++i) {
        const std::uint32_t p = heap.slots[i];
        if (p == 0) continue;
        if (p < heap.base) {
            ok = checkInvariant(false, "chkheap", kModule);
        } else if (p >= arenaEnd() || p + sizeOf(p) >= arenaEnd()) {
            char text[64];
            std::snprintf(text, sizeof text, "chkheap handle %d seg %u out of range", i, p);
            ok = checkInvariant(false, text, kModule);
        }
    }
    return ok;
}

void checkContiguity() {
    // Each step advances by at least one paragraph, so the walk ends even when a damaged size
    // makes it miss arenaEnd().
    std::uint32_t p = heap.base;
    while (p < arenaEnd()) p = blockEnd(p);
    checkInvariant(p == arenaEnd(), "contiguity test failed", kModule);
}

}  // namespace

bool createHeap(std::uint32_t minimumParagraphs, std::uint32_t maximumParagraphs,
                std::uint32_t reserveParagraphs) {
    const std::uint64_t available = kMaxArenaParagraphs;
    // Both failure tests come before any state changes, so a refused call leaves the existing heap
    // as it was. Passing this one also keeps the subtraction below from going under zero.
    if (available < std::uint64_t{minimumParagraphs} + reserveParagraphs) return false;
    const std::uint32_t length =
        std::min<std::uint32_t>(kMaxArenaParagraphs - reserveParagraphs, maximumParagraphs);
    if (length < 1) return false;
    heap = {};
    memory.paragraphs.assign(kLowGuardParagraphs + length + kHighGuardParagraphs, Paragraph{});
    std::memset(memoryBytes(), kGuardFill, kLowGuardParagraphs * kParagraphBytes);
    std::memset(memoryBytes() + std::size_t{kLowGuardParagraphs + length} * kParagraphBytes,
                kGuardFill, kHighGuardParagraphs * kParagraphBytes);
    heap.exists = true;
    heap.length = length;
    heap.fullLength = length;
    setSize(heap.base, length - 1);
    setNextFree(heap.base, 0);
    heap.freeHead = heap.base;
    checkGuards();
    return true;
}

bool heapExists() {
    return heap.exists;
}

Handle allocateBlock(std::uint32_t bytes) {
    if (!heap.exists) return kNoHandle;
    // No free slot lies below lowestFree, so the search can start there.
    int slot = heap.lowestFree;
    while (slot < kHandleSlots && heap.slots[slot] != 0) ++slot;
    if (!checkInvariant(slot < kHandleSlots, "Out of handles", kModule)) return kNoHandle;
    heap.lowestFree = slot;
    const std::uint64_t n = paragraphsFor(bytes);
    if (n > kMaxBlockParagraphs) return kNoHandle;
    const std::uint32_t p = allocB(static_cast<std::uint32_t>(n));
    if (p == 0) return kNoHandle;
    // Until its number is in a slot, a new block is in neither the slots nor the free list, and a
    // compaction would treat it as empty space. Nothing that can compact may come between allocB
    // and this line.
    heap.slots[slot] = static_cast<std::uint16_t>(p);
    heap.highWater = std::max(heap.highWater, slot + 1);
    heap.lowestFree = slot + 1;
    return static_cast<Handle>(slot);
}

// The lock count is not consulted, so a locked block is released too; releaseFixed depends on
// this.
bool releaseBlock(Handle handle) {
    const std::uint32_t p = blockOf(handle);
    if (p == 0) return false;
    heap.slots[handle] = 0;
    heap.lowestFree = std::min<int>(heap.lowestFree, handle);
    freeBlock(p);
    return true;
}

bool resizeBlock(Handle handle, std::uint32_t bytes) {
    const std::uint32_t p = blockOf(handle);
    if (p == 0) return false;
    const std::uint64_t wanted = paragraphsFor(bytes);
    if (wanted > kMaxBlockParagraphs) return false;
    const auto n = static_cast<std::uint32_t>(wanted);
    const std::uint32_t c = sizeOf(p);
    if (n < c) {
        shrinkBlock(p, c - n);
        return true;
    }
    // Sizes are compared in paragraphs: going from 33 to 48 bytes changes nothing, as both need 3.
    if (n == c) return true;
    if (heap.freeHead == 0) return false;
    // Growing in place comes first because it keeps the address and copies nothing; a locked block
    // has no other way to grow.
    return growInPlace(p, n - c) || moveToNewBlock(handle, n);
}

// Data starts one paragraph after the header. A block of size 0 also gives a non-null address, but
// no byte there belongs to it.
void* blockAddress(Handle handle) {
    const std::uint32_t p = quietBlockOf(handle);
    return p == 0 ? nullptr : paragraphAt(p + 1);
}

void* lockBlock(Handle handle) {
    const std::uint32_t p = blockOf(handle);
    if (p == 0) return nullptr;
    const std::int8_t count = lockOf(p);
    // At 127 the count stays as it is, since one more would wrap to -128 and make the block look
    // movable. The address is returned all the same.
    if (checkInvariant(count < kMaxLockCount, "Too many locks", kModule))
        setLock(p, static_cast<std::int8_t>(count + 1));
    return paragraphAt(p + 1);
}

bool unlockBlock(Handle handle) {
    const std::uint32_t p = blockOf(handle);
    if (p == 0) return false;
    const std::int8_t count = lockOf(p);
    checkInvariant(count > 0, "Unlock of unlocked block", kModule);
    // The count can go below zero; the limit at -128 stops it from wrapping round to 127.
    if (count > kMinLockCount) setLock(p, static_cast<std::int8_t>(count - 1));
    return true;
}

std::uint32_t blockBytes(Handle handle) {
    const std::uint32_t p = quietBlockOf(handle);
    return p == 0 ? 0 : sizeOf(p) * kParagraphBytes;
}

int lockCount(Handle handle) {
    const std::uint32_t p = quietBlockOf(handle);
    return p == 0 ? 0 : lockOf(p);
}

bool isLiveHandle(Handle handle) {
    return quietBlockOf(handle) != 0;
}

int handlesInUse() {
    return static_cast<int>(std::count_if(heap.slots.begin(), heap.slots.begin() + heap.highWater,
                                          [](std::uint16_t p) { return p != 0; }));
}

int handleHighWater() {
    return heap.highWater;
}

// The total may be spread over several gaps: free blocks of 2 and 5 paragraphs give 112 bytes here
// but 80 from largestFree(false).
std::uint32_t freeBytes() {
    std::uint32_t paragraphs = 0;
    for (std::uint32_t p = heap.freeHead; p != 0; p = nextFree(p)) paragraphs += sizeOf(p);
    return paragraphs * kParagraphBytes;
}

// With compactFirst set this is more than a query: unlocked blocks may move, and addresses taken
// before go stale.
std::uint32_t largestFree(bool compactFirst) {
    if (compactFirst) compactHeap();
    std::uint32_t largest = 0;
    for (std::uint32_t p = heap.freeHead; p != 0; p = nextFree(p))
        largest = std::max(largest, sizeOf(p));
    return largest * kParagraphBytes;
}

// Slides unlocked blocks down in address order; locked ones stay, with free
// blocks in the gaps in front of them.
void compactHeap() {
    if (heap.freeHead == 0) return;
    // The list is rebuilt from nothing, because sliding blocks overwrite the old free headers.
    heap.freeHead = 0;
    std::uint32_t tail = 0;
    // The cursor is the first paragraph not yet settled. With a free gap at 1, an unlocked block
    // of size 2 at 5 and a locked one at 12, the first moves to 1 and the cursor to 4; the locked
    // block stays, and 4 to 11 become a free block of size 7.
    std::uint32_t cursor = heap.base;
    for (const UsedBlock& block : usedBlocksInOrder()) {
        std::uint32_t p = block.paragraph;
        if (p > cursor) {
            if (lockOf(p) < 1) {
                // Source and target overlap when the gap is smaller than the block, hence memmove.
                // The header travels along, so size and lock count are kept.
                std::memmove(paragraphAt(cursor), paragraphAt(p),
                             (sizeOf(p) + std::size_t{1}) * kParagraphBytes);
                heap.slots[block.slot] = static_cast<std::uint16_t>(cursor);
                p = cursor;
            } else {
                appendFree(cursor, p - cursor - 1, tail);
            }
        }
        cursor = blockEnd(p);
    }
    if (cursor < arenaEnd()) appendFree(cursor, arenaEnd() - cursor - 1, tail);
}

void* allocateFixed(std::uint16_t bytes) {
    const Handle handle = allocateBlock(bytes);
    return handle == kNoHandle ? nullptr : lockBlock(handle);
}

void releaseFixed(void* address) {
    // The search by address works because allocateFixed left the block locked and therefore in
    // place. A null address matches no block.
    for (int i = 0; i < heap.highWater; ++i) {
        if (heap.slots[i] != 0 && paragraphAt(heap.slots[i] + 1) == address) {
            releaseBlock(static_cast<Handle>(i));
            return;
        }
    }
    checkInvariant(false, "Bad free", kModule);
}

// On Linux the system keeps no memory of its own to hand back, so the calls
// that would shrink and regrow the arena succeed without doing anything; the
// bookkeeping stays, so no block can be placed in the tail while it is away.
void giveBack() {
    if (!heap.exists || heap.givenBack != 0) return;
    compactHeap();
    std::uint32_t previous = 0;
    std::uint32_t last = heap.freeHead;
    if (last == 0) return;
    while (nextFree(last) != 0) {
        previous = last;
        last = nextFree(last);
    }
    // A used block above the last free one means that the arena has no free tail to give. Empty
    // slots hold 0 and pass.
    for (int i = 0; i < heap.highWater; ++i)
        if (heap.slots[i] >= last) return;
    std::memcpy(heap.savedHeader.bytes, paragraphAt(last), kParagraphBytes);
    if (previous == 0)
        heap.freeHead = 0;
    else
        setNextFree(previous, 0);
    heap.givenBack = last;
    // This makes arenaEnd() the tail's old header, so allocation, compaction and the checks stop
    // short of it.
    heap.length = last - heap.base;
}

bool takeBack() {
    if (heap.givenBack == 0) return true;
    heap.length = heap.fullLength;
    // The header has to be back before freeBlock reads its size. freeBlock then also joins the
    // tail to a block just below it that became free in the meantime.
    std::memcpy(paragraphAt(heap.givenBack), heap.savedHeader.bytes, kParagraphBytes);
    freeBlock(heap.givenBack);
    heap.givenBack = 0;
    return true;
}

bool checkHeap() {
    if (heap.isChecking || !heap.exists) return true;
    heap.isChecking = true;
    const bool ok = slotsInRange();
    checkContiguity();
    checkGuards();
    heap.isChecking = false;
    return ok;
}

std::vector<HeapBlock> heapBlocks() {
    std::vector<HeapBlock> blocks;
    if (!heap.exists) return blocks;
    const std::vector<UsedBlock> used = usedBlocksInOrder();
    auto usedAt = used.begin();
    std::uint32_t freeAt = heap.freeHead;
    while (usedAt != used.end() || freeAt != 0) {
        // Merges two address-ordered sequences by taking the lower paragraph each time. A tail
        // that has been given back is in neither and does not appear.
        const bool takeFree = freeAt != 0 && (usedAt == used.end() || freeAt < usedAt->paragraph);
        if (takeFree) {
            blocks.push_back({freeAt, sizeOf(freeAt), kNoHandle, 0});
            freeAt = nextFree(freeAt);
        } else {
            const std::uint32_t p = usedAt->paragraph;
            blocks.push_back({p, sizeOf(p), static_cast<Handle>(usedAt->slot), lockOf(p)});
            ++usedAt;
        }
    }
    return blocks;
}

std::uint32_t arenaParagraphs() {
    return heap.length;
}
std::uint32_t arenaBase() {
    return heap.base;
}

void resetHeap() {
    // Drops every block, so handles obtained earlier must be forgotten as well.
    createHeap(kStartupMinimumParagraphs, kMaxArenaParagraphs, kDefaultReserveParagraphs);
}

TRAM_REGISTER_RESET(900, resetHeap);

}  // namespace tram::store
