// The step keys every number on the screens offers: + and - move it by one,
// ] and [ by a large step (ten unless the caller says otherwise). The tempo map,
// the time settings, the Track view's columns and the Event view's fields share
// them, so each reads the same keys the same way.
#pragma once
#include <optional>

namespace tram::screen {

// The signed step of a step key; nothing for any other key. A large step of 0
// means [ and ] are not step keys for this number.
std::optional<int> stepKeyDelta(int key, int largeStep = 10);
bool isStepKey(int key);

// `value` moved by `delta`, or `value` when the step would pass the end it
// moves toward (high going up, low going down). A value outside low..high, as
// a file may give, can so still step back toward the range.
int stepWithin(int value, int delta, int low, int high);

}  // namespace tram::screen
