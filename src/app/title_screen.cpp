/*
 * Converts title text to and from its complemented form and paints the title page at start-up.
 * showTitleScreen finds the file and passes its path, if any, to drawTitleScreen, which decodes it
 * piece by piece into the window. A missing root window skips both the page and the wait.
 */
#include "app/title_screen.h"

#include <array>
#include <cstdio>
#include <memory>

#include "app/support_files.h"
#include "screen/events.h"

namespace tram::app {

namespace {

constexpr int kTitleForeground = 13;  // light magenta
constexpr int kTitleBackground = 0;
constexpr int kWaitForeground = 135;  // blinking light grey
constexpr int kRootForeground = 7;
constexpr int kWaitRow = 24;
constexpr int kWaitColumn = 60;

struct FileCloser {
    // unique_ptr does not call its deleter on null, so a failed fopen never reaches fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::string invertTitleText(std::string_view plain) {
    std::string stored(plain);
    // 'A' (0x41) is stored as 0xBE. The line feed stays plain so that fgets can still split the
    // file into lines.
    for (char& c : stored)
        if (c != '\n') c = static_cast<char>(~static_cast<unsigned char>(c));
    return stored;
}

std::string decodeTitlePiece(std::string_view stored) {
    std::string text(stored);
    for (char& c : text) {
        // Stops rather than skips: the line feed stays in the text as it is, and nothing after it
        // is decoded.
        if (c == '\n' || c == '\0') break;
        c = static_cast<char>(~static_cast<unsigned char>(c));
    }
    // A stored 0xFF decodes to a zero byte, which ends the text there.
    if (const std::size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    return text;
}

bool drawTitleScreen(screen::Window* w, const std::optional<std::filesystem::path>& path) {
    screen::setWindowColours(w, kTitleForeground, kTitleBackground);
    screen::clearWindow(w);
    bool isRead = false;
    if (path) {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path->c_str(), "rb"));
        if (file) {
            // Room for 80 characters and the terminator: a longer line, or an
            // 80-character one's line feed, comes as the next piece.
            std::array<char, kTitlePieceLength + 1> piece{};
            while (std::fgets(piece.data(), static_cast<int>(piece.size()), file.get()))
                screen::writeText(w, decodeTitlePiece(piece.data()));
            // Set once the file opens, so an empty file gives a blank page and not the default
            // title.
            isRead = true;
        }
    }
    if (!isRead) screen::writeText(w, kDefaultTitle);
    screen::setWindowColours(w, kWaitForeground, w->background);
    // Rows and columns count from zero, so the text needs at least 25 rows and 61 columns; smaller
    // windows go without it.
    if (screen::windowRows(w) > kWaitRow && screen::windowColumns(w) > kWaitColumn)
        screen::printAt(w, kWaitRow, kWaitColumn, "Please wait...");
    screen::setWindowColours(w, kRootForeground, w->background);
    screen::refreshWindow(w);
    screen::clearWindow(w);
    return isRead;
}

void showTitleScreen() {
    if (screen::windows.root == nullptr) return;
    drawTitleScreen(screen::windows.root, findSupportFile(kTitleFileName));
    screen::waitTicks(kTitleWaitTicks);
}

}  // namespace tram::app
