// The setup screens of single values: the MPU-401's interrupt line and base
// port, and the default work-file directory.
#pragma once
#include <optional>
#include <string_view>

namespace tram::setup {

void runIrqScreen();
void runPortScreen();
void runDirectoryScreen();

// The port that typed text stands for: exactly three hexadecimal digits, not all zero.
std::optional<unsigned> typedPort(std::string_view text);

}  // namespace tram::setup
