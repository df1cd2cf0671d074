/*
 * Packs the topics into one byte vector: a sorted name index, a table of offsets and lengths, then
 * the texts. The index and table sizes follow from the counts, so writeHelpFile allocates both
 * zero-filled and fills them in place, while the texts from textOf are appended behind them.
 */
#include "help_writer.h"

#include <algorithm>
#include <optional>
#include <string>

namespace tram::helpc {

namespace {

constexpr std::size_t kIndexEntryBytes = 36;
constexpr std::size_t kNameField = 34;
constexpr std::size_t kTableEntryBytes = 8;

// Overwrites bytes that must already exist in out; 0x1234 in 2 bytes becomes 34 12.
void putLittleEndian(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value,
                     int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = (value >> (8 * i)) & 0xFF;
}

std::string textOf(const SourceTopic& topic) {
    std::string text;
    for (std::size_t p = 0; p < topic.pages.size(); ++p) {
        if (p > 0) text += '\f';
        for (const std::string& line : topic.pages[p]) text += line + "\r\n";
    }
    // Written even without related topics. The loop adds a '~' only from the second name on, so A
    // and B give "~A" CR LF "~B" CR LF.
    text += '~';
    for (std::size_t r = 0; r < topic.related.size(); ++r) {
        if (r > 0) text += '~';
        text += topic.related[r].text + "\r\n";
    }
    return text;
}

struct IndexName {
    std::string name;
    std::uint16_t number = 0;
};

// Where char is signed, a plain comparison would put bytes from 0x80 up before the letters.
bool byUnsignedBytes(const IndexName& a, const IndexName& b) {
    return std::lexicographical_compare(
        a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
}

}  // namespace

std::optional<std::vector<std::uint8_t>> writeHelpFile(const std::vector<SourceTopic>& topics) {
    std::vector<IndexName> names;
    for (std::size_t t = 0; t < topics.size(); ++t)
        for (const SourceLine& n : topics[t].names)
            names.push_back({n.text, static_cast<std::uint16_t>(t)});
    if (names.size() > 0xFFFF || topics.size() > 0x7FFF) return std::nullopt;
    std::sort(names.begin(), names.end(), byUnsignedBytes);

    // With 3 names and 2 topics the table starts at 2 + 108 = 110 and the first text at 126.
    const std::size_t tableAt = 2 + kIndexEntryBytes * names.size();
    std::vector<std::uint8_t> out(tableAt + kTableEntryBytes * topics.size(), 0);
    putLittleEndian(out, 0, static_cast<std::uint32_t>(names.size()), 2);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t at = 2 + kIndexEntryBytes * i;
        std::copy_n(names[i].name.begin(), std::min(names[i].name.size(), kNameField - 1),
                    out.begin() + static_cast<std::ptrdiff_t>(at));
        putLittleEndian(out, at + kNameField, names[i].number, 2);
    }
    for (std::size_t t = 0; t < topics.size(); ++t) {
        const std::string text = textOf(topics[t]);
        if (out.size() + text.size() > 0xFFFFFFFFu) return std::nullopt;
        // The size before the insert is this text's offset, so the entry has to be written first.
        putLittleEndian(out, tableAt + kTableEntryBytes * t, static_cast<std::uint32_t>(out.size()),
                        4);
        putLittleEndian(out, tableAt + kTableEntryBytes * t + 4,
                        static_cast<std::uint32_t>(text.size()), 4);
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

}  // namespace tram::helpc
