// Any bytes as the title page file: drawing it must not crash; each 80-character
// piece must decode as a plain model says (bytes complemented up to the first
// stored line feed or zero byte, the text ending at its first zero byte), and
// writing the decoded pieces (control characters included) into the full-screen
// window must never leave the window's cursor outside it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/title_screen.h"
#include "platform/state_reset.h"
#include "screen/screen_output.h"
#include "screen/window.h"

namespace {

std::string modelDecode(std::string_view stored) {
    std::string text;
    bool plain = false;
    for (char c : stored) {
        if (c == '\n' || c == '\0') plain = true;
        const char decoded = plain ? c : static_cast<char>(~static_cast<unsigned char>(c));
        if (decoded == '\0') break;
        text += decoded;
    }
    return text;
}

bool cursorInside(const tram::screen::Window* w) {
    return w->cursorRow <= w->lastRow && w->cursorColumn <= w->lastColumn;
}

}  // namespace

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
    if (!tram::app::drawTitleScreen(root, file)) std::abort();

    // The pieces a line reader with room for 80 characters hands over, each seen
    // up to its first zero byte as the reader's C string.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tram::screen::clearWindow(root);
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t length = 0;
        while (at + length < bytes.size() && length < tram::app::kTitlePieceLength)
            if (bytes[at + length++] == '\n') break;
        std::string_view piece = bytes.substr(at, length);
        piece = piece.substr(0, piece.find('\0'));
        at += length;
        const std::string text = tram::app::decodeTitlePiece(piece);
        if (text != modelDecode(piece)) std::abort();
        tram::screen::writeText(root, text);
        if (!cursorInside(root)) std::abort();
    }
    return 0;
}
