/*
 * Maps a key to a signed step, then applies it whole or refuses it, without clamping.
 */
#include "screen/step_keys.h"

namespace tram::screen {

std::optional<int> stepKeyDelta(int key, int largeStep) {
    switch (key) {
        case '+':
            return 1;
        case '-':
            return -1;
        case ']':
            if (largeStep != 0) return largeStep;
            break;
        case '[':
            if (largeStep != 0) return -largeStep;
            break;
        default:
            break;
    }
    return std::nullopt;
}

bool isStepKey(int key) {
    return stepKeyDelta(key).has_value();
}

int stepWithin(int value, int delta, int low, int high) {
    const int next = value + delta;
    // Tests just the bound ahead: with 0..100, 95 plus 10 stays 95, while 120 minus 10 gives 110.
    const bool isPastTheEnd = delta > 0 ? next > high : next < low;
    return isPastTheEnd ? value : next;
}

}  // namespace tram::screen
