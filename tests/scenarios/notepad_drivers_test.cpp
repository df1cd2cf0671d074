// Drivers for the notepad scenarios: each puts a text in a heap block, runs the notepad on
// it with the case's keys (20 rows from the top, as the Comments command does) and returns
// the text afterwards, one line per row in brackets, with its length and the beeps heard.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/term_session.h"
#include "screen/message.h"
#include "screen/notepad.h"
#include "store/heapmem.h"
#include "support/scenario.h"

namespace tram::test {
namespace {

using namespace std::literals;

std::string runNotepadOn(const std::string& text) {
    screen::createMessageLine();
    const store::Handle block = store::allocateBlock(static_cast<std::uint32_t>(text.size()));
    std::memcpy(store::blockAddress(block), text.data(), text.size());
    const int bellsBefore = platform::bellCount();
    const std::uint16_t length =
        screen::notepad(block, static_cast<std::uint16_t>(text.size()), 0, 20, "Scenario");
    const auto* bytes = static_cast<const char*>(store::blockAddress(block));
    std::string out = "length=" + std::to_string(length) +
                      "\nbeeps=" + std::to_string(platform::bellCount() - bellsBefore) + "\n";
    std::string line;
    for (std::uint16_t i = 0; i + 1 < length; ++i) {
        if (bytes[i] != '\n') {
            line.push_back(bytes[i]);
            continue;
        }
        out += "[" + line + "]\n";
        line.clear();
    }
    if (!line.empty()) out += "[" + line + "] (no line feed)\n";
    if (bytes[length - 1] != '\0') out += "(no final zero)\n";
    store::releaseBlock(block);
    return out;
}

std::string emptyText() {
    return runNotepadOn("\n\0"s);
}
TRAM_SCENARIO_DRIVER("notepad_empty", emptyText);

std::string twoLines() {
    return runNotepadOn("first\nsecond\n\0"s);
}
TRAM_SCENARIO_DRIVER("notepad_two_lines", twoLines);

std::string thirtyLines() {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
    return runNotepadOn(text + '\0');
}
TRAM_SCENARIO_DRIVER("notepad_thirty_lines", thirtyLines);

// A work file's comments as they were read: a line of 80 characters and a zero inside.
std::string unevenText() {
    return runNotepadOn(std::string(80, 'A') + "\na\0b\n\0"s);
}
TRAM_SCENARIO_DRIVER("notepad_uneven_text", unevenText);

// 65,535 bytes with the zero: one more line would pass the limit.
std::string fullText() {
    std::string text;
    while (text.size() + 78 <= 65534) text += std::string(77, 'x') + "\n";
    text += std::string(65534 - text.size() - 1, 'y') + "\n";
    const std::string after = runNotepadOn(text + '\0');
    const std::size_t lines = static_cast<std::size_t>(std::count(after.begin(), after.end(), '['));
    const std::size_t lastLine = after.rfind('[');
    return after.substr(0, after.find('[')) + "lines=" + std::to_string(lines) + "\nlast " +
           after.substr(lastLine, 12) + "\n";
}
TRAM_SCENARIO_DRIVER("notepad_full_text", fullText);

}  // namespace
}  // namespace tram::test
