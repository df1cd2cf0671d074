// The handle heap: one private arena, counted in 16-byte paragraphs, that holds
// every variable-size piece of song data and every screen window. Clients keep a
// Handle, never an address: a block may move when anything allocates, unless it
// is locked. Sizes passed in are bytes; positions and sizes inside are paragraphs.
// No arena exists until createHeap (start-up) or the state reset has run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/memory_map.h"

namespace tram::store {

// Index into the handle table; kNoHandle (0xFFFF, the -1 of 16 bits) means no block.
using Handle = std::uint16_t;
inline constexpr Handle kNoHandle = 0xFFFF;

inline constexpr std::uint32_t kParagraphBytes = 16;
// The arena never exceeds this many paragraphs; on Linux the system "gives" exactly this.
inline constexpr std::uint32_t kMaxArenaParagraphs = 0xFFFF;
// Start-up asks for at least this much, with no upper limit and the H reserve.
inline constexpr std::uint32_t kStartupMinimumParagraphs = 250;
inline constexpr std::uint32_t kDefaultReserveParagraphs = 1;
// Largest single block: its size must fit the 16-bit header field below the arena limit.
inline constexpr std::uint32_t kMaxBlockParagraphs = 0xFFFE;

// Handle slots. A full song needs 256 event lists, 512 track names, 256 clipboard
// lists, 256 undo copies, 64 sysex banks with 64 names, 10 region names, the two
// maps, the comments, a recording take, a directory list and the open windows
// (about 1,500 at the worst); the rest is headroom for the block that a merge or
// a paste builds before it releases the old one. No file stores a handle.
inline constexpr int kHandleSlots = 2048;

// Creates (or re-creates, dropping every block) the arena. The system offers
// kMaxArenaParagraphs; fails when that is below minimum + reserve. The arena is
// the offer less the reserve, capped at maximum, and starts as one free block.
bool createHeap(std::uint32_t minimumParagraphs, std::uint32_t maximumParagraphs,
                std::uint32_t reserveParagraphs);
bool heapExists();

// Contents undefined, lock count 0. kNoHandle when out of memory or out of handles.
Handle allocateBlock(std::uint32_t bytes);
bool releaseBlock(Handle handle);
// Keeps the contents up to the smaller size; false (block unchanged) when out of memory.
bool resizeBlock(Handle handle, std::uint32_t bytes);
// Data address, valid until the next allocate, resize, compaction or shell call.
// Null for kNoHandle, a free slot or a handle outside the table.
void* blockAddress(Handle handle);
// A locked block never moves; lock and unlock nest.
void* lockBlock(Handle handle);
bool unlockBlock(Handle handle);

// Queries (tests, the status window, the memory map).
std::uint32_t blockBytes(Handle handle);  // data paragraphs × 16; 0 for no block
int lockCount(Handle handle);             // 0 for no block
bool isLiveHandle(Handle handle);
int handlesInUse();
int handleHighWater();  // slots ever used since creation

std::uint32_t freeBytes();                     // all free blocks, headers not counted
std::uint32_t largestFree(bool compactFirst);  // the largest free block's data bytes
void compactHeap();

// Locked for good; for window records. Null when the heap cannot give the block.
void* allocateFixed(std::uint16_t bytes);
void releaseFixed(void* address);

// Around a shell: give the free tail back to the system, and take it back after.
void giveBack();
bool takeBack();

// The consistency check: true when every used slot points inside the arena.
// Also reports a broken block chain and writes into the guard regions around the arena.
bool checkHeap();

// The arena in address order, free blocks and used ones (memory map, tests).
struct HeapBlock {
    std::uint32_t paragraph = 0;  // header paragraph
    std::uint32_t size = 0;       // data paragraphs
    Handle handle = kNoHandle;    // kNoHandle for a free block
    int locks = 0;
};
std::vector<HeapBlock> heapBlocks();
std::uint32_t arenaBase();        // first paragraph number
std::uint32_t arenaParagraphs();  // paragraphs now in the arena

// Holds a block locked while its address is used across other allocations.
class LockedBlock {
  public:
    explicit LockedBlock(Handle handle) : handle_(handle), address_(lockBlock(handle)) {}
    ~LockedBlock() {
        if (address_ != nullptr) unlockBlock(handle_);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    void* address() const { return address_; }

  private:
    Handle handle_;
    void* address_;
};

// Resets the heap to a fresh default arena (start-up size, no blocks).
void resetHeap();

}  // namespace tram::store
