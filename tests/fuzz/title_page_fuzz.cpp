// Any bytes as the title page file: reading it in 80-character pieces and
// writing the decoded text (control characters included) into the full-screen
// window must neither crash nor leave the window's cursor outside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/title_screen.h"
#include "platform/state_reset.h"
#include "screen/screen_output.h"
#include "screen/window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("title-fuzz-" + std::to_string(::getpid()));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    tram::resetAllState();
    tram::screen::Window* root = tram::screen::initScreenWith({});
    if (root == nullptr) std::abort();
    tram::app::drawTitleScreen(root, file);
    if (root->cursorRow > root->lastRow || root->cursorColumn > root->lastColumn) std::abort();
    const std::string piece(reinterpret_cast<const char*>(data), size < 81 ? size : 81);
    if (tram::app::decodeTitlePiece(piece).size() > piece.size()) std::abort();
    return 0;
}
