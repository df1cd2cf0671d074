// Little-endian field readers and writers over a byte stream, with the one
// non-local exit of the work-file code: any failed read or write throws an
// abort carrying the load code, and only the entry functions of this folder
// catch it. Nothing here escapes the workfile folder.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "workfile/byte_stream.h"
#include "workfile/work_file_format.h"

namespace tram::workfile {

// Thrown on the first failure; caught by the reader's and writer's entry points.
struct StreamAbort {
    LoadCode code;
    std::string detail;  // the system's error text for IoError
};

[[noreturn]] void abortWith(LoadCode code, std::string detail = {});

class FieldReader {
  public:
    explicit FieldReader(ByteSource& source) : source_(source) {}
    std::uint8_t byte();
    std::int8_t signedByte() { return static_cast<std::int8_t>(byte()); }
    std::uint16_t word();
    std::int16_t signedWord() { return static_cast<std::int16_t>(word()); }
    std::uint32_t dword();
    void bytes(std::span<std::uint8_t> destination);
    // A length byte and that many characters; at most kMaxTextRead are kept.
    std::string text();
    // Ends the load with the end-of-file code when fewer than n bytes are left
    // (only when the source knows its size), before anything is allocated.
    void requireAvailable(std::uint64_t n);
    void seek(std::uint64_t position);
    std::uint64_t position() const { return source_.position(); }

  private:
    void check();
    ByteSource& source_;
};

class FieldWriter {
  public:
    explicit FieldWriter(ByteSink& sink) : sink_(sink) {}
    void byte(std::uint8_t value);
    void word(std::uint16_t value);
    void dword(std::uint32_t value);
    void bytes(std::span<const std::uint8_t> data);
    // Length byte then the characters; longer texts are cut at 255.
    void text(std::string_view value);
    // Starts a chunk: its id and a zero length that endChunk patches.
    void beginChunk(ChunkId id);
    void endChunk();
    void endMarker() { byte(static_cast<std::uint8_t>(ChunkId::End)); }

  private:
    void check();
    void seek(std::uint64_t position);
    ByteSink& sink_;
    std::uint64_t lengthPosition_ = 0;  // where the open chunk's length field lies
};

}  // namespace tram::workfile
