/*
 * Saves the process's working directory, moves it to a configured one and puts it back at exit.
 * rememberStartDirectory has to run before changeToDefaultDirectory, or the exit handler would
 * return to the configured directory.
 */
#include "app/start_directory.h"

#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/options.h"
#include "platform/error_report.h"
#include "platform/exit_handlers.h"

namespace tram::app {

namespace {

void returnToStartDirectory() {
    // With the error code passed in, a directory that has vanished meanwhile does not throw during
    // exit.
    std::error_code ec;
    if (!startup.startDirectory.empty()) std::filesystem::current_path(startup.startDirectory, ec);
}

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// True for "C:SONGS" by its letter and colon, and for "SONGS\NEW" by its backslash; "songs" gives
// false.
bool looksLikeDos(std::string_view dir) {
    bool hasDrive =
        dir.size() >= 2 && std::isalpha(static_cast<unsigned char>(dir[0])) && dir[1] == ':';
    return hasDrive || dir.find('\\') != std::string_view::npos;
}

}  // namespace

bool rememberStartDirectory() {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec || cwd.empty()) {
        startup.startDirectory.clear();
        return false;
    }
    startup.startDirectory = cwd;
    registerExitHandler(returnToStartDirectory);
    return true;
}

bool changeToDefaultDirectory(std::string_view configured) {
    std::string_view dir = trimSpaces(configured);
    if (dir.empty()) return false;
    // "/songs/" names the same directory as "/songs", and is reported that way.
    while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    std::error_code ec;
    // A DOS value never reaches current_path, because a POSIX system takes a backslash or colon as
    // an ordinary name character.
    if (!looksLikeDos(dir)) std::filesystem::current_path(std::filesystem::path(dir), ec);
    if (looksLikeDos(dir) || ec) {
        reportError("Invalid directory", dir);
        return false;
    }
    return true;
}

}  // namespace tram::app
