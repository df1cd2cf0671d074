/*
 * Turns the bytes of a help source into topic texts in two stages. readHelpTables loads and checks
 * the index and the topic table once; findHelpTopic then maps a name to a topic number, and a
 * HelpTextReader over that number's span hands out the text. The search compares exact bytes, so a
 * caller folds case and outer spaces with normalisedTopicName first. Related names come from the
 * reader that delivered the text, so where it was left matters.
 */
#include "screen/help_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/disk_errors.h"

namespace tram::screen {

namespace {

// Works from the last byte down, so the first ends up lowest: bytes 34 12 (hex) give 0x12, then
// 0x1234. A count above 4 would shift the high bytes out.
std::uint32_t littleEndian(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Reads exactly out.size() bytes at offset, or fails.
bool readWhole(HelpByteSource& source, std::uint64_t offset, std::span<std::uint8_t> out) {
    if (out.empty()) return true;
    const std::optional<std::size_t> got = source.readAt(offset, out);
    return got && *got == out.size();
}

// The number is signed: bytes FF FF give -1, which findHelpTopic refuses. entry must lie in 0 …
// entryCount() - 1.
std::int16_t topicNumberAt(const HelpTables& tables, int entry) {
    const std::uint8_t* e =
        tables.index.data() + static_cast<std::size_t>(entry) * kHelpIndexEntryBytes;
    return static_cast<std::int16_t>(littleEndian(e + 34, 2));
}

// The entry's name: up to its zero byte, and never past byte 32.
std::string_view entryName(const HelpTables& tables, int entry) {
    const auto* e = reinterpret_cast<const char*>(tables.index.data()) +
                    static_cast<std::size_t>(entry) * kHelpIndexEntryBytes;
    // The view points into tables.index, so it lives only as long as that vector stays unchanged.
    return {e, ::strnlen(e, kHelpNameField)};
}

// Unsigned byte order, the end of a name sorting below every byte (its zero).
int compareNames(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Without the casts a byte such as 0x84 could count as negative and sort before the
        // letters, against the index order the binary search relies on.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

HelpTextSpan clippedSpan(const std::uint8_t* entry, std::uint64_t fileSize) {
    HelpTextSpan span{littleEndian(entry, 4), littleEndian(entry + 4, 4)};
    if (span.offset >= fileSize) return {span.offset, 0};
    // In a file of 1000 bytes, offset 900 and length 300 become length 100. The test above keeps
    // the subtraction from wrapping below zero.
    span.length = std::min(span.length, fileSize - span.offset);
    return span;
}

}  // namespace

std::optional<std::size_t> MemoryHelpSource::readAt(std::uint64_t offset,
                                                    std::span<std::uint8_t> out) {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(out.size(), bytes_.size() - offset);
    std::memcpy(out.data(), bytes_.data() + offset, n);
    return n;
}

FileHelpSource::FileHelpSource(const std::filesystem::path& path) {
    // A FIFO or a device of that name would block the open or never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return;
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) {
        platform::noteDiskErrno(errno, platform::DiskAccess::Read);
        return;
    }
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    // With an unknown size the source counts as open but yields no bytes, so readHelpTables
    // refuses it at the header.
    size_ = error ? 0 : bytes;
}

FileHelpSource::~FileHelpSource() {
    if (file_ != nullptr) std::fclose(file_);
}

std::optional<std::size_t> FileHelpSource::readAt(std::uint64_t offset,
                                                  std::span<std::uint8_t> out) {
    if (file_ == nullptr) return std::nullopt;
    if (offset >= size_) return 0;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
        platform::noteDiskErrno(errno, platform::DiskAccess::Read);
        return std::nullopt;
    }
    // What the size said at open bounds every read, even if the file grows.
    const std::size_t wanted = std::min<std::uint64_t>(out.size(), size_ - offset);
    const std::size_t got = std::fread(out.data(), 1, wanted, file_);
    // A short read without an error is returned as it is. The error mark is sticky, so it is
    // cleared, or a later short read would be taken for a failure.
    if (got < wanted && std::ferror(file_)) {
        platform::noteDiskErrno(errno, platform::DiskAccess::Read);
        std::clearerr(file_);
        return std::nullopt;
    }
    return got;
}

std::optional<HelpTables> readHelpTables(HelpByteSource& source) {
    const std::uint64_t fileSize = source.size();
    std::array<std::uint8_t, kHelpHeaderBytes> header{};
    if (!readWhole(source, 0, header)) return std::nullopt;
    const std::uint64_t entries = littleEndian(header.data(), 2);
    const std::uint64_t indexEnd = kHelpHeaderBytes + kHelpIndexEntryBytes * entries;
    // Checked before the resize, so a false count allocates nothing: 3 entries need 2 + 3 * 36 =
    // 110 bytes.
    if (indexEnd > fileSize) return std::nullopt;
    HelpTables tables;
    tables.index.resize(kHelpIndexEntryBytes * entries);
    if (!readWhole(source, kHelpHeaderBytes, tables.index)) return std::nullopt;

    // Numbers 0, 2 and 5 make six topics, since the table has slots for the gaps too. Starting at
    // -1 gives no topics when there are no entries or only negative numbers.
    int highest = -1;
    for (int e = 0; e < tables.entryCount(); ++e)
        highest = std::max<int>(highest, topicNumberAt(tables, e));
    const auto topicCount = static_cast<std::uint64_t>(highest + 1);
    if (indexEnd + kHelpTopicEntryBytes * topicCount > fileSize) return std::nullopt;
    std::vector<std::uint8_t> table(kHelpTopicEntryBytes * topicCount);
    if (!readWhole(source, indexEnd, table)) return std::nullopt;
    tables.topics.reserve(topicCount);
    // The position in topics is the topic number, so an empty span is kept and not skipped.
    for (std::uint64_t k = 0; k < topicCount; ++k)
        tables.topics.push_back(clippedSpan(table.data() + k * kHelpTopicEntryBytes, fileSize));
    return tables;
}

std::string normalisedTopicName(std::string_view name) {
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = name.find_last_not_of(' ');
    std::string upper(name.substr(first, last - first + 1));
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::optional<int> findHelpTopic(const HelpTables& tables, std::string_view name) {
    int low = 0;
    int high = tables.entryCount() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = compareNames(name, entryName(tables, middle));
        if (order == 0) {
            const int number = topicNumberAt(tables, middle);
            if (number < 0 || number >= static_cast<int>(tables.topics.size())) return std::nullopt;
            return number;
        }
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return std::nullopt;
}

HelpTextReader::HelpTextReader(HelpByteSource& source, HelpTextSpan span)
    : source_(source), position_(span.offset), remaining_(span.length) {}

// Refills the buffer only once all of it is taken: a 300-byte text from a source that reads in
// full takes two reads, of 256 and 44 bytes.
std::optional<std::uint8_t> HelpTextReader::next() {
    if (taken_ == buffered_) {
        if (remaining_ == 0) return std::nullopt;
        const std::size_t wanted = std::min<std::uint64_t>(buffer_.size(), remaining_);
        const std::optional<std::size_t> got =
            source_.readAt(position_, std::span(buffer_.data(), wanted));
        // Dropping the rest makes the end final: later calls return nothing without reading again.
        if (!got || *got == 0) {
            remaining_ = 0;
            return std::nullopt;
        }
        buffered_ = *got;
        taken_ = 0;
        position_ += *got;
        remaining_ -= *got;
    }
    return buffer_[taken_++];
}

std::vector<std::string> readRelatedNames(HelpTextReader& reader) {
    std::vector<std::string> names;
    for (;;) {
        std::string name;
        std::optional<std::uint8_t> c;
        while ((c = reader.next()) && *c != '\n')
            if (*c != '\r' && name.size() < kRelatedNameLength) name += static_cast<char>(*c);
        // An empty line adds no name and does not count towards the limit; a last name without a
        // line feed is still kept.
        if (!name.empty()) names.push_back(name);
        if (!c || static_cast<int>(names.size()) == kMaxRelatedTopics) return names;
        // This takes the byte after the line feed; anything but "~", the end of the text included,
        // closes the list.
        if (reader.next() != std::optional<std::uint8_t>('~')) return names;
    }
}

}  // namespace tram::screen
