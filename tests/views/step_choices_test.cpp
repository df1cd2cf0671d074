// The note values at 120 ticks a quarter, the Follow rule and the list keys' wrap-around.
#include "views/step_choices.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"

namespace tram::views {
namespace {

namespace keys = platform::key_codes;

TEST(StepChoices, NoteValuesAreTheseTicks) {
    // Whole 480 down to triplet thirty-second 10, from 4 x 120 over each division.
    const int expected[] = {480, 240, 120, 80, 60, 40, 30, 20, 15, 10};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(noteValueTicks(i), expected[i]) << choiceName(i);
    EXPECT_EQ(noteValueTicks(kOtherChoice), 0);
    EXPECT_EQ(choiceName(kFollowChoice), "Follow step-size");
}

TEST(StepChoices, FollowGivesOneLessThanTheStepAndOneForZero) {
    EXPECT_EQ(followedDuration(120), 119);
    EXPECT_EQ(followedDuration(1), 0);
    EXPECT_EQ(followedDuration(0), 1);
}

TEST(StepChoices, ListKeysWrapAndJump) {
    EXPECT_EQ(choiceAfterKey(0, 11, keys::Up), 10);
    EXPECT_EQ(choiceAfterKey(10, 11, keys::Down), 0);
    EXPECT_EQ(choiceAfterKey(5, 12, keys::Home), 0);
    EXPECT_EQ(choiceAfterKey(5, 12, keys::End), 11);
    EXPECT_EQ(choiceAfterKey(5, 12, 'x'), -1);
}

}  // namespace
}  // namespace tram::views
