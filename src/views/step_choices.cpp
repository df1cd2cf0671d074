/*
 * Gives the note-value choices their names, tick lengths and list movement. A choice is a plain
 * index, and the first ten names line up with the divisors.
 */
#include "views/step_choices.h"

#include <array>

#include "platform/key_codes.h"

namespace tram::views {

namespace {

namespace keys = platform::key_codes;

constexpr std::array<std::string_view, 12> kChoiceNames = {"Whole",      "Half",
                                                           "Quarter",    "4: Triplet Quarter",
                                                           "Eighth",     "8: Triplet Eighth",
                                                           "Sixteenth",  "6: Triplet Sixteenth",
                                                           "Thirty-2nd", "3: Triplet Thirty-2nd",
                                                           "Other...",   "Follow step-size"};
constexpr std::array<int, 10> kDivisors = {1, 2, 4, 6, 8, 12, 16, 24, 32, 48};  // of a whole
constexpr int kTicksPerWhole = 4 * 120;

}  // namespace

std::string_view choiceName(int choice) {
    if (choice < 0 || choice >= static_cast<int>(kChoiceNames.size())) return {};
    return kChoiceNames[static_cast<std::size_t>(choice)];
}

// Choice 3, the triplet quarter, gives 480 / 6 = 80 ticks. The last two choices have no divisor
// and give 0, as does an index out of range.
std::uint16_t noteValueTicks(int choice) {
    if (choice < 0 || choice >= static_cast<int>(kDivisors.size())) return 0;
    return static_cast<std::uint16_t>(kTicksPerWhole / kDivisors[static_cast<std::size_t>(choice)]);
}

std::uint16_t followedDuration(std::uint16_t stepSize) {
    // One tick short of the step, 119 for 120; a zero step gives 1, as subtracting would wrap to
    // 65535.
    return stepSize == 0 ? 1 : static_cast<std::uint16_t>(stepSize - 1);
}

int choiceAfterKey(int choice, int count, int key) {
    if (count <= 0) return -1;
    switch (key) {
        case keys::Up:
            // Adding count first keeps the sum from going negative: with 12 choices, Up from 0
            // gives 11.
            return (choice + count - 1) % count;
        case keys::Down:
            return (choice + 1) % count;
        case keys::Home:
            return 0;
        case keys::End:
            return count - 1;
        default:
            return -1;
    }
}

}  // namespace tram::views
