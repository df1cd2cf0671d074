// Realtime > Step record: notes played at MIDI In while the interface stands still are stored
// at the step time with the chosen duration (the take's step mode), and the step time moves
// on by the step size, by key or, with Auto advance, once every key is up. The step settings
// are kept between uses; the step time, its moved-backwards mark and the events stored at the
// last step live while the window is open. Times are ticks.
#pragma once
#include <cstdint>

#include "store/event_list.h"

namespace tram::views {

inline constexpr int kOtherChoice = 10;   // "Other...": a prompted value
inline constexpr int kFollowChoice = 11;  // duration "Follow step-size"

struct StepRecordState {
    int sizeChoice = 2;  // Quarter
    std::uint16_t stepSize = 120;
    int durationChoice = kFollowChoice;
    std::uint16_t duration = 119;
    bool isAutoAdvance = true;
    // While the window is open.
    store::Tick stepTime = 0;
    bool hasMovedBack = false;
    std::uint16_t eventsAtStep = 0;
    bool isDurationFocused = false;
    bool hasBeepedFull = false;
};

extern StepRecordState stepRecord;
void resetStepRecord();

// The ticks of note value `choice` (0-9) at 120 ticks a quarter.
std::uint16_t noteValueTicks(int choice);
// What "Follow step-size" gives: the step size less one, or 1 for a step size of 0.
std::uint16_t followedDuration(std::uint16_t stepSize);

void stepRecordCommand();

}  // namespace tram::views
