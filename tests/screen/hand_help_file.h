// Help files laid out by hand for the reader's and the window's tests, byte by
// byte as the format has them, so a test can also build what the compiler
// refuses to write (unsorted names, bad numbers, odd highlights).
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tram::test {

using HelpBytes = std::vector<std::uint8_t>;

struct HandEntry {
    std::string name;  // up to 34 bytes; shorter names are zero-filled
    std::int16_t number = 0;
};
struct HandTopic {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

inline void putLittleEndian(HelpBytes& b, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// N, the entries as given, the topic table, then the tail.
inline HelpBytes handHelpFile(const std::vector<HandEntry>& entries,
                              const std::vector<HandTopic>& topics, const std::string& tail = {}) {
    HelpBytes b;
    putLittleEndian(b, static_cast<std::uint32_t>(entries.size()), 2);
    for (const HandEntry& e : entries) {
        std::uint8_t name[34] = {};
        std::memcpy(name, e.name.data(), std::min<std::size_t>(e.name.size(), 34));
        b.insert(b.end(), name, name + 34);
        putLittleEndian(b, static_cast<std::uint16_t>(e.number), 2);
    }
    for (const HandTopic& t : topics) {
        putLittleEndian(b, t.offset, 4);
        putLittleEndian(b, t.length, 4);
    }
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// One name per topic, given in sorted order, topic k being the k-th; the texts
// follow the table in the same order.
struct NamedText {
    std::string name;
    std::string text;
};
inline HelpBytes helpFileOf(const std::vector<NamedText>& topics) {
    std::vector<HandEntry> entries;
    std::vector<HandTopic> table;
    std::string texts;
    auto at = static_cast<std::uint32_t>(2 + 36 * topics.size() + 8 * topics.size());
    for (std::size_t k = 0; k < topics.size(); ++k) {
        entries.push_back({topics[k].name, static_cast<std::int16_t>(k)});
        table.push_back({at + static_cast<std::uint32_t>(texts.size()),
                         static_cast<std::uint32_t>(topics[k].text.size())});
        texts += topics[k].text;
    }
    return handHelpFile(entries, table, texts);
}

}  // namespace tram::test
