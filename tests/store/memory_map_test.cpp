/*
 * Checks the printed map of the heap's blocks and the password test that goes with it. Both depend
 * on outside state: the map on the current arena, the password on an environment variable.
 */
#include "store/memory_map.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "store/heapmem.h"
#include "support/test_state.h"

namespace tram::store {
namespace {

class MemoryMapTest : public test::StateTest {};

TEST_F(MemoryMapTest, MemoryMapListsEveryBlockInAddressOrder) {
    ASSERT_TRUE(createHeap(0, 100, 0));
    const Handle a = allocateBlock(17);  // 1-3
    const Handle b = allocateBlock(40);  // 4-7
    allocateBlock(0x100);                // 8-24
    lockBlock(a);
    // Handles count up from 0, so 2 is the third block. Its 17 paragraphs join the tail, giving
    // 8-100: a header and 92 data paragraphs.
    releaseBlock(2);
    (void)b;
    const std::string expected = std::string(50, '\n') +
                                 "\nMemory Control Block Map\n"
                                 "Handle   0:     1/   1h,     2 pars/    32 bytes, 1 locks\n"
                                 "Handle   1:     4/   4h,     3 pars/    48 bytes, 0 locks\n"
                                 "                8/   8h,    92 pars/  1472 bytes\n"
                                 "\nEnd. Press a key to continue....\n";
    EXPECT_EQ(memoryMapText(), expected);
}

TEST_F(MemoryMapTest, MemoryMapPasswordIsASettingWithADefault) {
    unsetenv("TRAM_MEMMAP_PASSWORD");
    EXPECT_TRUE(isMemoryMapPassword("vuxtap"));
    EXPECT_FALSE(isMemoryMapPassword("VUXTAP"));
    EXPECT_FALSE(isMemoryMapPassword("vuxta"));
    EXPECT_FALSE(isMemoryMapPassword(""));
    setenv("TRAM_MEMMAP_PASSWORD", "qorbex", 1);
    EXPECT_TRUE(isMemoryMapPassword("qorbex"));
    EXPECT_FALSE(isMemoryMapPassword("vuxtap"));
    // An empty setting counts as none, so the default applies again.
    setenv("TRAM_MEMMAP_PASSWORD", "", 1);
    EXPECT_TRUE(isMemoryMapPassword("vuxtap"));
    // The environment belongs to the whole process, so the variable is removed for later tests.
    unsetenv("TRAM_MEMMAP_PASSWORD");
}

}  // namespace
}  // namespace tram::store
