// A module that owns process-wide state registers its reset here, so tests can
// start every case from the start-up values with one call. Lower order runs
// first: modules that give blocks back to the heap reset before the heap does.
#pragma once

namespace tram {

using ResetFunction = void (*)();

// Order bands: 100 screens and views, 200 MIDI and playback, 300 song data
// (maps, tracks, clipboard), 900 the heap itself, 1000 the platform.
struct ResetRegistration {
    ResetRegistration(int order, ResetFunction reset);
};

void resetAllState();

}  // namespace tram

// Put once in a module's .cpp, at namespace scope.
// clang-format off
#define TRAM_REGISTER_RESET(order, fn) \
    static const ::tram::ResetRegistration tramResetRegistration_##fn{(order), (fn)}
// clang-format on
