/*
 * Copies the screen layer's cells into a byte picture and writes it to a file the user names,
 * asking first if that file exists.
 */
#include "app/screen_dump.h"

#include <string>

#include "platform/error_report.h"
#include "platform/safe_write.h"
#include "screen/message.h"
#include "screen/screen_output.h"
#include "screen/sound.h"

namespace tram::app {

std::vector<std::uint8_t> screenDumpBytes() {
    const int rows = screen::screenOutput.rows;
    const int columns = screen::screenOutput.columns;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(rows * columns * 2));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // What the terminal shows, as the screen layer keeps it.
            const auto& cell =
                screen::screenOutput.shadow.cells[static_cast<std::size_t>(row * columns + column)];
            // Two bytes for each cell: on an 80-column screen, row 1, column 2 is cell 82 and
            // fills bytes 164 and 165.
            bytes.push_back(cell.character);
            bytes.push_back(cell.attribute);
        }
    }
    return bytes;
}

void screenDumpCommand() {
    const std::vector<std::uint8_t> picture = screenDumpBytes();
    std::string name;
    if (screen::promptText(name, "Dump filename?", 0, kDumpNameWidth) != screen::kDialogAccepted)
        return;
    // Trims spaces at both ends but keeps inner ones: "  A B " has first = 2 and last = 4, giving
    // the three characters "A B". A name of spaces only, or none, ends the command quietly.
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return;
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    // With an error code, exists returns false instead of throwing when the path cannot be
    // examined.
    std::error_code ec;
    if (std::filesystem::exists(name, ec)) {
        screen::beep();
        if (screen::askYesNo("File already exists -- replace it?", 0) != 1) return;
    }
    Result<Done> written = platform::writeFileSafely(name, picture);
    if (!written) reportError("Cannot write the screen dump", written.error().detail);
}

}  // namespace tram::app
