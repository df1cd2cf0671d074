// File > Shell: the user's command shell, or the TRAMSHEL.BAT script of the
// current directory, run on the terminal while the program waits, and the
// re-load question when the work file changed meanwhile.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tram::app {

inline constexpr const char* kFallbackShell = "/bin/sh";

// $SHELL when it is an absolute path to an executable regular file, else
// /bin/sh; nothing when neither can run.
std::optional<std::string> chooseShell(const char* shellVariable);
// "TRAMSHEL.BAT", else "tramshel.bat", when it is a regular file in the current directory.
std::optional<std::string> findShellScript();
// The script's argument: the work file's absolute path with only its last
// extension removed (case kept); nothing without a current file.
std::optional<std::string> scriptArgument(const std::string& workFile);
// What runs: the shell alone, or /bin/sh with the script and its argument.
std::vector<std::string> shellWords(const std::string& shell,
                                    const std::optional<std::string>& script,
                                    const std::string& workFile);

void shellCommand();

}  // namespace tram::app
