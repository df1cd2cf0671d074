// The banks' bytes, names and flags, and what replacing them gives back.
#include "sysx/sysx_banks.h"

#include <gtest/gtest.h>

#include <vector>

#include "store/heapmem.h"
#include "support/test_state.h"

namespace tram::sysx {
namespace {

class SysexBanks : public test::StateTest {};

TEST_F(SysexBanks, ReplacingBytesGivesTheOldBlockBack) {
    const std::vector<std::uint8_t> a = {0xF0, 0x41, 0xF7};
    ASSERT_TRUE(setBankData(3, a));
    int handles = store::handlesInUse();
    std::uint8_t* fresh = replaceBankData(3, 5);
    ASSERT_NE(fresh, nullptr);
    // An unchanged count shows that the 3-byte block was released when the 5-byte one was taken.
    EXPECT_EQ(store::handlesInUse(), handles);
    EXPECT_EQ(bankData(3).size(), 5u);
    // With size 0 a null result is the expected outcome, not a failed allocation: the bank's block
    // is released and nothing replaces it.
    EXPECT_EQ(replaceBankData(3, 0), nullptr);
    EXPECT_EQ(store::handlesInUse(), handles - 1);
    EXPECT_FALSE(isBankInUse(3));
}

TEST_F(SysexBanks, NameOrBytesKeepABankInUse) {
    EXPECT_FALSE(isBankInUse(10));
    // A name alone is enough to mark the bank as used; clearBank has to drop the name and the auto
    // flag too.
    ASSERT_TRUE(setBankName(10, "Strings"));
    EXPECT_TRUE(isBankInUse(10));
    EXPECT_EQ(bankName(10), "Strings");
    setAuto(10, true);
    EXPECT_TRUE(isAuto(10));
    clearBank(10);
    EXPECT_FALSE(isBankInUse(10));
    EXPECT_FALSE(isAuto(10));
    EXPECT_EQ(store::handlesInUse(), 0);
}

TEST_F(SysexBanks, NumbersOutsideTheTableAreIgnored) {
    const std::vector<std::uint8_t> a = {0xF0, 0xF7};
    // 64 and -1 lie just outside the valid numbers 0 to 63. Writes are refused without taking a
    // block, and reading gives an empty range.
    EXPECT_FALSE(setBankData(64, a));
    EXPECT_FALSE(setBankData(-1, a));
    EXPECT_EQ(replaceBankData(64, 2), nullptr);
    EXPECT_TRUE(bankData(99).empty());
    EXPECT_EQ(store::handlesInUse(), 0);
}

}  // namespace
}  // namespace tram::sysx
