// The title page shown while the program starts: "TRAMBELO.SCT" read line by
// line (each character stored bit-inverted, the line feed stored plainly) into
// the full-screen window, "Please wait..." blinking in the corner, then a
// sleep of about two seconds. Without the file a one-line title stands in.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "screen/window.h"

namespace tram::app {

inline constexpr std::string_view kTitleFileName = "TRAMBELO.SCT";
inline constexpr std::string_view kDefaultTitle = "Trambelo Release 2";
inline constexpr std::size_t kTitlePieceLength = 80;  // characters read at a time
inline constexpr int kTitleWaitTicks = 36;            // about two seconds at 18.2 per second

// The stored form of a plain text: every byte but the line feed complemented.
std::string invertTitleText(std::string_view plain);
// One piece as read (at most 80 characters and its line feed): bytes up to the
// first stored line feed or zero byte complemented, the text then ending at its
// first zero byte.
std::string decodeTitlePiece(std::string_view stored);

// Draws the page from the stored file (nothing, or a file that cannot be
// opened: the one-line title) into the window, refreshes it and leaves it
// cleared for the next refresh; true when the file was read.
bool drawTitleScreen(screen::Window* window, const std::optional<std::filesystem::path>& file);
// drawTitleScreen of the file the support-file search finds, on the
// full-screen window, then the two-second sleep.
void showTitleScreen();

}  // namespace tram::app
