// The help file as the help window reads it: a count N, an index of N topic
// names sorted by unsigned bytes, a table of M (offset, length) pairs, one per
// topic number, and the topic texts. All numbers are little-endian. Nothing in
// the file is trusted: the tables must lie inside it, offsets and lengths are
// clipped to it, and every read stops at its end, so a damaged file shows what
// it holds or is refused, and never hangs.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tram::screen {

inline constexpr std::uint64_t kHelpHeaderBytes = 2;       // N
inline constexpr std::uint64_t kHelpIndexEntryBytes = 36;  // name bytes 0-33, number 34-35
inline constexpr std::size_t kHelpNameField = 33;          // byte 33 ends a name in any case
inline constexpr std::uint64_t kHelpTopicEntryBytes = 8;   // offset, length
inline constexpr int kMaxRelatedTopics = 15;               // read from one text
inline constexpr std::size_t kRelatedNameLength = 31;      // longer names keep this much

// Where the help bytes come from: the file, or bytes a test or the fuzz target gives.
class HelpByteSource {
  public:
    virtual ~HelpByteSource() = default;
    // Reads up to out.size() bytes at offset: fewer at the end of the source,
    // nothing on a read error.
    virtual std::optional<std::size_t> readAt(std::uint64_t offset,
                                              std::span<std::uint8_t> out) = 0;
    virtual std::uint64_t size() const = 0;
};

class MemoryHelpSource : public HelpByteSource {
  public:
    explicit MemoryHelpSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    std::uint64_t size() const override { return bytes_.size(); }

  private:
    std::span<const std::uint8_t> bytes_;
};

// The help file opened for reading; closed when this goes, on every way out.
// A read error that means the device failed sets the disk-error flag.
class FileHelpSource : public HelpByteSource {
  public:
    explicit FileHelpSource(const std::filesystem::path& path);
    ~FileHelpSource() override;
    FileHelpSource(const FileHelpSource&) = delete;
    FileHelpSource& operator=(const FileHelpSource&) = delete;
    bool isOpen() const { return file_ != nullptr; }
    std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    std::uint64_t size() const override { return size_; }

  private:
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
};

// Where one topic's text lies, already clipped to the file.
struct HelpTextSpan {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The index and the topic table, read whole at each open.
struct HelpTables {
    std::vector<std::uint8_t> index;   // N entries of kHelpIndexEntryBytes
    std::vector<HelpTextSpan> topics;  // M entries, M = highest topic number + 1
    int entryCount() const { return static_cast<int>(index.size() / kHelpIndexEntryBytes); }
};

// Nothing when the header, the index or the topic table cannot be read whole
// from inside the file.
std::optional<HelpTables> readHelpTables(HelpByteSource& source);

// Leading and trailing spaces dropped, ASCII letters in upper case.
std::string normalisedTopicName(std::string_view name);
// Binary search by unsigned bytes up to and including the name's end. A number
// outside 0 … M − 1 counts as not found.
std::optional<int> findHelpTopic(const HelpTables& tables, std::string_view name);

// A topic's bytes one at a time, while its length lasts. The end of the file or
// a read error ends the text as if the length ran out.
class HelpTextReader {
  public:
    HelpTextReader(HelpByteSource& source, HelpTextSpan span);
    std::optional<std::uint8_t> next();

  private:
    HelpByteSource& source_;
    std::uint64_t position_ = 0;
    std::uint64_t remaining_ = 0;
    std::array<std::uint8_t, 256> buffer_{};
    std::size_t buffered_ = 0;
    std::size_t taken_ = 0;
};

// The related-topic names after the text's "~" (already read): one name per
// line, each line after the first starting with another "~", at most 15 names
// of at most 31 bytes each.
std::vector<std::string> readRelatedNames(HelpTextReader& reader);

}  // namespace tram::screen
