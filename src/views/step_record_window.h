// Realtime > Step record: notes played at MIDI In while the interface stands still are stored
// at the step time with the chosen duration (the take's step mode), and the step time moves
// on by the step size, by key or, with Auto advance, once every key is up. The step settings
// are kept between uses; the step time, its moved-backwards mark and the events stored at the
// last step live while the window is open. Times are ticks.
#pragma once
#include <cstdint>

#include "store/event_list.h"
#include "views/step_choices.h"

namespace tram::views {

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

void stepRecordCommand();

}  // namespace tram::views
