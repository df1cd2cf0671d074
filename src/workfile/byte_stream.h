// Where the work-file reader takes its bytes from and where the writer puts
// them: an in-memory span or vector, or an open stdio file. Both sides need to
// seek (the writer patches chunk lengths, the reader skips refused chunks).
// The status follows the stream's error state after every call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tram::workfile {

enum class StreamStatus { Good, EndOfFile, Failed };

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes and returns how many arrived; fewer means the end of
    // the data or an error, which status() then tells apart.
    virtual std::size_t read(std::uint8_t* destination, std::size_t n) = 0;
    // Moves to an absolute position; a position past the end is allowed and
    // makes the next read report the end of the data.
    virtual bool seek(std::uint64_t position) = 0;
    virtual std::uint64_t position() const = 0;
    // Total size when it is known, so that counts running past the end can be
    // refused before anything is allocated for them.
    virtual std::optional<std::uint64_t> size() const = 0;
    virtual StreamStatus status() const = 0;
    virtual std::string errorText() const { return {}; }  // the system's words for Failed
};

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual bool write(const std::uint8_t* bytes, std::size_t n) = 0;
    virtual bool seek(std::uint64_t position) = 0;
    virtual std::uint64_t position() const = 0;
    virtual bool failed() const = 0;
    virtual std::string errorText() const { return {}; }
};

class SpanSource final : public ByteSource {
  public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t read(std::uint8_t* destination, std::size_t n) override;
    bool seek(std::uint64_t position) override;
    std::uint64_t position() const override { return position_; }
    std::optional<std::uint64_t> size() const override { return bytes_.size(); }
    StreamStatus status() const override { return status_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
    StreamStatus status_ = StreamStatus::Good;
};

// Does not own the file; the caller opens and closes it.
class FileSource final : public ByteSource {
  public:
    explicit FileSource(std::FILE* file);
    std::size_t read(std::uint8_t* destination, std::size_t n) override;
    bool seek(std::uint64_t position) override;
    std::uint64_t position() const override { return position_; }
    std::optional<std::uint64_t> size() const override { return size_; }
    StreamStatus status() const override { return status_; }
    std::string errorText() const override { return errorText_; }

  private:
    std::FILE* file_;
    std::uint64_t position_ = 0;
    std::optional<std::uint64_t> size_;
    StreamStatus status_ = StreamStatus::Good;
    std::string errorText_;
};

class MemorySink final : public ByteSink {
  public:
    bool write(const std::uint8_t* bytes, std::size_t n) override;
    bool seek(std::uint64_t position) override;
    std::uint64_t position() const override { return position_; }
    bool failed() const override { return false; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

// Does not own the file; the caller opens and closes it.
class FileSink final : public ByteSink {
  public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    bool write(const std::uint8_t* bytes, std::size_t n) override;
    bool seek(std::uint64_t position) override;
    std::uint64_t position() const override { return position_; }
    bool failed() const override { return failed_; }
    std::string errorText() const override { return errorText_; }

  private:
    void fail();
    std::FILE* file_;
    std::uint64_t position_ = 0;
    bool failed_ = false;
    std::string errorText_;
};

}  // namespace tram::workfile
