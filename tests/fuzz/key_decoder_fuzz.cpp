// Arbitrary terminal bytes must never crash or hang the decoder, and must never
// swallow a key typed after them: once the escape timeout has passed, a following
// "z" always arrives as the last key. Splitting short input between two reads
// must not change what it decodes to. Every key has a code and every mouse report a
// button the program knows and a cell at or after the screen's corner.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/term_input.h"

namespace {

using namespace tram::platform;

std::vector<SourceItem> decodeInTwoReads(std::string_view bytes, std::size_t split,
                                         KeyDialect dialect) {
    resetTermInput();
    std::vector<SourceItem> items;
    takeTerminalBytes(bytes.substr(0, split), 0);
    decodeTerminalBytes(0, dialect, items);
    takeTerminalBytes(bytes.substr(split), 0);
    decodeTerminalBytes(0, dialect, items);
    decodeTerminalBytes(kEscapeTimeoutMs, dialect, items);
    return items;
}

bool sameItems(const std::vector<SourceItem>& a, const std::vector<SourceItem>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].key.code != b[i].key.code ||
            a[i].key.modifiers != b[i].key.modifiers || a[i].mouse.row != b[i].mouse.row ||
            a[i].mouse.column != b[i].mouse.column || a[i].mouse.button != b[i].mouse.button ||
            a[i].mouse.action != b[i].mouse.action || a[i].mouse.modifiers != b[i].mouse.modifiers)
            return false;
    }
    return true;
}

void checkItems(const std::vector<SourceItem>& items) {
    for (const SourceItem& item : items) {
        if (item.kind == SourceItem::Kind::Key && item.key.code == 0) std::abort();
        if (item.kind == SourceItem::Kind::Mouse &&
            (item.mouse.row < 0 || item.mouse.column < 0 || item.mouse.button < -1 ||
             item.mouse.button > 2))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const KeyDialect dialect = (data[0] & 1) != 0 ? KeyDialect::Rxvt : KeyDialect::Xterm;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    resetTermInput();
    std::vector<SourceItem> items;
    decodeAll(bytes, dialect, items);
    checkItems(items);
    if (!termInput.pending.empty()) std::abort();  // the timeout leaves nothing behind
    decodeAll("z", dialect, items);
    if (items.empty() || items.back().kind != SourceItem::Kind::Key || items.back().key.code != 'z')
        std::abort();

    if (bytes.size() < kMaxSequenceLength) {
        const std::size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
        const auto whole = decodeInTwoReads(bytes, 0, dialect);
        const auto twoReads = decodeInTwoReads(bytes, split, dialect);
        if (!sameItems(whole, twoReads)) std::abort();
    }
    return 0;
}
