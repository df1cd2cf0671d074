// Brings the program up in a fixed order and hands over to the command loop.
// Each step relies on the ones before it: the settings are read before the
// options (so setup edits loaded values), the heap exists before any window,
// and the error window before the MPU-401 probe. A step whose subsystem is not
// in the program yet is listed with no function and reported as not joined.
#pragma once
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tram::app {

// nullopt: go on; a value: end the program with that exit code.
using StartupStepFunction = std::optional<int> (*)();

struct StartupStep {
    std::string_view name;
    StartupStepFunction run;  // nullptr: the subsystem has not joined start-up yet
};

// The steps in the order they run.
std::span<const StartupStep> startupSteps();
std::vector<std::string_view> stepsNotJoined();

// The whole program: the steps, then the command loop. Returns the exit code;
// the caller runs the exit handlers.
int runProgram(int argc, const char* const* argv);

}  // namespace tram::app
