/*
 * Runs tables of cases through the mapping from a key to a signed step, and through the function
 * that adds such a step to a value inside a fixed range.
 */
#include "screen/step_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace tram::screen {
namespace {

TEST(StepKeys, EachKeyGivesItsStep) {
    struct Case {
        int key;
        int largeStep;
        std::optional<int> want;
    };
    // A large step of 0 makes the brackets give no step at all, while '+' still gives 1.
    const Case cases[] = {
        {'+', 10, 1},  {'-', 10, -1},           {']', 10, 10},           {'[', 10, -10},
        {']', 12, 12}, {'[', 12, -12},          {']', 0, std::nullopt},  {'[', 0, std::nullopt},
        {'+', 0, 1},   {'=', 10, std::nullopt}, {'_', 10, std::nullopt}, {'0', 10, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepKeyDelta(c.key, c.largeStep), c.want) << static_cast<char>(c.key);
    EXPECT_TRUE(isStepKey('['));
    EXPECT_FALSE(isStepKey('x'));
}

// A value outside the range is not snapped to its end: 10 by -1 gives 9, not 7, and 10 by 1 stays
// 10.
TEST(StepKeys, AStepStopsOnlyAtTheEndItMovesToward) {
    struct Case {
        int value;
        int delta;
        int want;
    };
    // Range 0..7 throughout.
    const Case cases[] = {
        {6, 1, 7},   {7, 1, 7},   {1, -1, 0},  {0, -1, 0},    // single steps reach the ends
        {0, 10, 0},  {7, -10, 7},                             // a large step never passes them
        {10, -1, 9}, {10, 1, 10}, {-3, 1, -2}, {-3, -1, -3},  // outside: only back toward it
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepWithin(c.value, c.delta, 0, 7), c.want) << c.value << " by " << c.delta;
}

}  // namespace
}  // namespace tram::screen
