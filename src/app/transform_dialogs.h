// The Edit menu's transforms: Quantize, Length, Slide, Retrograde, Pitch
// transpose, Velocity scale and Controller fill. Each dialog keeps its values
// between uses; its From and Thru start at the markers each time.
#pragma once
#include <cstdint>

namespace tram::app {

struct TransformDialogsState {
    std::int16_t resolutionChoice = 2;  // Quarter
    std::int16_t customResolution = 120;
    std::int16_t quantizeStarts = 1;
    std::int16_t quantizeDurations = 0;
    std::int16_t quantizeUsesFilter = 0;
    std::int16_t lengthStarts = 1;
    std::int16_t lengthDurations = 1;
    std::int16_t percent = 100;
    std::int16_t lengthUsesFilter = 0;
    std::int16_t slideAmount = 0;
    std::int16_t slideUnits = 0;  // 0 measures, 1 ticks
    std::int16_t slideUsesFilter = 0;
    std::int16_t retrogradeUsesFilter = 0;
    std::int16_t transposeAmount = 0;
    std::int16_t isHarmonic = 0;
    std::int16_t transposeUsesFilter = 0;
    std::uint16_t firstVelocity = 64;
    std::uint16_t lastVelocity = 64;
    std::int16_t velocityUsesFilter = 0;
    std::uint16_t controller = 7;
    std::uint16_t channel = 1;  // 1-16
    std::uint16_t firstValue = 0;
    std::uint16_t lastValue = 127;
};

extern TransformDialogsState transformDialogs;
void resetTransformDialogs();

void quantizeCommand();
void lengthCommand();
void slideCommand();
void retrogradeCommand();
void pitchTransposeCommand();
void velocityScaleCommand();
void controllerFillCommand();

}  // namespace tram::app
