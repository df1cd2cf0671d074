// The screen colours screen of the setup: one section's three colours chosen
// line by line, with a sample window drawn in them.
#pragma once

namespace tram::setup {

inline constexpr int kSectionCount = 8;
inline constexpr int kColourNameCount = 16;

extern const char* const kSectionNames[kSectionCount];
extern const char* const kColourNames[kColourNameCount];

void runColourScreen();

}  // namespace tram::setup
