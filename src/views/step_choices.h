// The step recorder's choices of step size and duration: the note values at 120 ticks a
// quarter, "Other..." (a prompted value) and the duration's "Follow step-size", and how the
// list keys move through them. Values only; the window keeps what was chosen.
#pragma once
#include <cstdint>
#include <string_view>

namespace tram::views {

inline constexpr int kOtherChoice = 10;   // "Other...": a prompted value
inline constexpr int kFollowChoice = 11;  // duration "Follow step-size"

// The item text of choice 0-11.
std::string_view choiceName(int choice);
// The ticks of note value `choice` (0-9); 0 for any other.
std::uint16_t noteValueTicks(int choice);
// What "Follow step-size" gives: the step size less one, or 1 for a step size of 0.
std::uint16_t followedDuration(std::uint16_t stepSize);
// Up and Down (wrapping), Home and End among `count` items: the new choice, or -1 for any
// other key.
int choiceAfterKey(int choice, int count, int key);

}  // namespace tram::views
