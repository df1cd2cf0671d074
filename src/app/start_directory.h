// The directory the program was started in, and the move to the configured
// work-file directory. The exit handler takes the process back to the start
// directory, so a shell that started us finds its files where it left them.
#pragma once
#include <string_view>

namespace tram::app {

// Remembers the current directory in startup.startDirectory and registers the
// exit handler that returns to it. When the directory cannot be read there is
// nowhere to return to: nothing is registered and the result is false.
bool rememberStartDirectory();

// Moves to the configured directory (spaces trimmed; empty means stay). A DOS
// value with a drive letter or backslashes cannot name a directory here and is
// refused like any directory that cannot be entered: "Invalid directory" with
// the directory. Start-up goes on either way; returns true when it moved.
bool changeToDefaultDirectory(std::string_view configured);

}  // namespace tram::app
