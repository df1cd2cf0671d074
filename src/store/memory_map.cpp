/*
 * Turns the block list from heapBlocks into printable text and compares an answer with the
 * password, which is read from the environment at each call.
 */
#include "store/memory_map.h"

#include <cstdio>
#include <cstdlib>

#include "store/heapmem.h"

namespace tram::store {

namespace {
constexpr int kScrollLines = 50;
}  // namespace

std::string memoryMapPassword() {
    const char* configured = std::getenv("TRAM_MEMMAP_PASSWORD");
    if (configured == nullptr || *configured == '\0') return std::string(kDefaultMemoryMapPassword);
    return configured;
}

bool isMemoryMapPassword(std::string_view answer) {
    return answer == memoryMapPassword();
}

std::string memoryMapText() {
    std::string text(kScrollLines, '\n');
    text += "\nMemory Control Block Map\n";
    // The longest line, with a four-digit handle and a seven-digit byte count, takes about 65
    // characters, so nothing is cut off.
    char line[96];
    for (const HeapBlock& b : heapBlocks()) {
        const unsigned long bytes = static_cast<unsigned long>(b.size) * kParagraphBytes;
        // Free blocks carry no handle; twelve spaces stand in for the "Handle %3u: " prefix to
        // keep the columns aligned.
        if (b.handle == kNoHandle)
            std::snprintf(line, sizeof line, "            %5u/%4xh, %5u pars/%6lu bytes\n",
                          b.paragraph, b.paragraph, b.size, bytes);
        else
            std::snprintf(line, sizeof line,
                          "Handle %3u: %5u/%4xh, %5u pars/%6lu bytes, %d locks\n",
                          unsigned{b.handle}, b.paragraph, b.paragraph, b.size, bytes, b.locks);
        text += line;
    }
    text += "\nEnd. Press a key to continue....\n";
    return text;
}

}  // namespace tram::store
