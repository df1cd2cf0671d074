// The one place that starts another program: a command run on the terminal
// while the program waits (the shell). The child gets the terminal as its
// standard descriptors and nothing else, every signal at its default and an
// empty mask, and runs in the current directory; it is started from an
// argument list, never through a command interpreter or a PATH search.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace tram::platform {

// True when the path is absolute and names an executable regular file.
bool isRunnableProgram(const std::string& path);

// Runs argv (argv[0] the program's absolute path) with descriptors 0-2 on
// terminalFd and waits for it, ignoring SIGINT and SIGQUIT meanwhile as
// system() does; afterwards the terminal's foreground process group is ours
// again. An error means the command could not start (errno and the system's
// text); how it ended, by status or by signal, is not an error.
Result<Done> runOnTerminal(const std::vector<std::string>& argv, int terminalFd);

// One key from the handed-over terminal: one byte, canonical mode off, blocking.
bool waitForKeyOnTerminal(int terminalFd);

// Text for the user while the terminal is handed over (whole, across interruptions).
void writeToTerminal(int terminalFd, std::string_view text);

// The file's modification time in nanoseconds, or 0 when it cannot be examined.
long long modificationTime(const std::filesystem::path& path);

}  // namespace tram::platform
