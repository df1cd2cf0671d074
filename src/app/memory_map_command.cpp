/*
 * Checks the heap and then, after a question and a password, shows the memory map page by page.
 * memoryMapCommand stops at the first refusal; memoryMapLines splits the map's text into lines and
 * showPaged displays them. Both windows follow the same order: create, push an event mask that
 * admits keys only, loop, pop the mask, destroy, redraw. Leaving without the pop would keep the
 * mask in force for the rest of the program.
 */
#include "app/memory_map_command.h"

#include <cstdlib>

#include "platform/key_codes.h"
#include "screen/colour_roles.h"
#include "screen/events.h"
#include "screen/message.h"
#include "screen/screen_output.h"
#include "screen/sound.h"
#include "screen/window.h"
#include "store/heapmem.h"
#include "store/memory_map.h"

namespace tram::app {

namespace {

using platform::KeyCode;

constexpr std::string_view kMoreLine = "-- PgDn/Space: next page, PgUp: previous, Esc: done --";
// Used both as the last page's footer and as the text memoryMapLines removes from the end of the
// map, so its wording must match the map's own closing line.
constexpr std::string_view kEndLine = "End. Press a key to continue....";

// "Password:" in a small box; each typed character shows as "*", so the
// password never stands on the screen. Nothing when cancelled.
std::optional<std::string> readMaskedPassword() {
    constexpr std::string_view kLabel = "Password:";
    // 9 for the label, 7 for the password and 6 more make 22 columns, which start at column 29 on
    // an 80-column screen.
    constexpr int kColumns = static_cast<int>(kLabel.size()) + kPasswordWidth + 6;
    screen::Window* w =
        screen::createWindow(5, kColumns, 10, (screen::screenOutput.columns - kColumns) / 2);
    // A window that cannot be made counts as a cancelled prompt.
    if (w == nullptr) return std::nullopt;
    const screen::RoleColours colours = screen::roleColours(screen::ColourUse::DialogBoxes);
    screen::setWindowColours(w, colours.normal, colours.background);
    w->flags =
        static_cast<std::uint8_t>((w->flags & ~screen::kWindowScroll) | screen::kWindowNoCursor);
    screen::pushEventMask();
    screen::setEventMask(screen::kEventKey);
    std::string typed;
    std::optional<std::string> answer;
    for (;;) {
        // The box is redrawn whole for each key, which also removes the star of a character taken
        // back.
        screen::clearWindow(w);
        screen::frameWindow(w, 'd', 0);
        screen::printAt(w, 2, 2, "%.*s %s", static_cast<int>(kLabel.size()), kLabel.data(),
                        std::string(typed.size(), '*').c_str());
        screen::refreshWindow(w);
        const int key = screen::waitEvent();
        if (key == KeyCode::Return) {
            answer = typed;
            break;
        }
        // The answer stays unset, which differs from the empty string that Return gives when
        // nothing was typed.
        if (key == KeyCode::Escape || key == KeyCode::Quit) break;
        if (key == KeyCode::Backspace) {
            if (!typed.empty()) typed.pop_back();
        } else if (key >= 32 && key < 127 && static_cast<int>(typed.size()) < kPasswordWidth) {
            // Accepts printable ASCII, 32 to 126, up to seven characters; an eighth only beeps,
            // while Return and Backspace still work.
            typed.push_back(static_cast<char>(key));
        } else {
            screen::beep();
        }
    }
    screen::popEventMask();
    screen::destroyWindow(w);
    screen::redrawScreen();
    return answer;
}

// Cancelling and a wrong password both give false, and no message tells them apart.
bool askPassword() {
    const std::optional<std::string> answer = readMaskedPassword();
    return answer && store::isMemoryMapPassword(*answer);
}

void drawPage(screen::Window* w, const std::vector<std::string>& lines, std::size_t first,
              std::size_t perPage) {
    screen::clearWindow(w);
    // Lines go through "%s", so a percent sign in the map is printed as it stands. A short last
    // page stops at the end of the lines.
    for (std::size_t i = 0; i < perPage && first + i < lines.size(); ++i)
        screen::printAt(w, static_cast<int>(i), 0, "%s", lines[first + i].c_str());
    const bool isLast = first + perPage >= lines.size();
    const std::string_view footer = isLast ? kEndLine : kMoreLine;
    // The footer takes the row below the perPage text rows, so the window needs perPage + 1 rows.
    screen::printAt(w, static_cast<int>(perPage), 0, "%.*s", static_cast<int>(footer.size()),
                    footer.data());
    screen::refreshWindow(w);
}

// Pages through the lines; any key on the last page, or Escape, ends.
void showPaged(const std::vector<std::string>& lines) {
    const int rows = screen::screenOutput.rows;
    screen::Window* w = screen::createWindow(rows, screen::screenOutput.columns, 0, 0);
    if (w == nullptr) return;
    w->flags =
        static_cast<std::uint8_t>((w->flags & ~screen::kWindowScroll) | screen::kWindowNoCursor);
    // One row is kept for the footer: 25 rows show 24 lines, and 50 lines make pages starting at
    // 0, 24 and 48.
    const std::size_t perPage = static_cast<std::size_t>(rows - 1);
    std::size_t first = 0;
    screen::pushEventMask();
    screen::setEventMask(screen::kEventKey);
    for (;;) {
        drawPage(w, lines, first, perPage);
        const int key = screen::waitEvent();
        const bool isLast = first + perPage >= lines.size();
        if (key == KeyCode::Escape || key == KeyCode::Quit) break;
        // Tested before isLast, so PgUp also leads back from the last page.
        if (key == KeyCode::PgUp) {
            // The index is unsigned, so it is compared before subtracting; otherwise it would wrap
            // round to a huge value on the first page.
            first = first >= perPage ? first - perPage : 0;
            continue;
        }
        if (isLast) break;
        // Reached by any remaining key, not just PgDn or Space.
        first += perPage;
    }
    screen::popEventMask();
    screen::destroyWindow(w);
    screen::redrawScreen();
}

}  // namespace

std::string configuredMemoryMapPassword() {
    return store::memoryMapPassword();
}

// Skips the leading line breaks and keeps blank lines inside the text: "\n\nA\n\nB\n" gives "A",
// "" and "B". Text of line breaks alone gives no lines.
std::vector<std::string> memoryMapLines() {
    const std::string text = store::memoryMapText();
    std::vector<std::string> lines;
    std::size_t start = text.find_first_not_of('\n');
    while (start != std::string::npos && start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // The last line may lack a line break; substr then takes the rest of the text.
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // The closing line asks for a key on the raw terminal; the window's own footer does.
    while (!lines.empty() && (lines.back().empty() || lines.back() == kEndLine)) lines.pop_back();
    return lines;
}

void memoryMapCommand() {
    // Comes before the question, so the heap is checked even when the user declines the map.
    store::checkHeap();
    if (screen::askYesNo("See memory map?", 0) != 1) return;
    if (!askPassword()) return;
    showPaged(memoryMapLines());
}

}  // namespace tram::app
