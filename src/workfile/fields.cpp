/*
 * Moves bytes, little-endian numbers and length-prefixed texts between the work-file code and a
 * byte stream, turning a failure the stream reports into a thrown StreamAbort. Wider reads gather
 * their bytes in one call and then check the source's status, so callers need no error tests of
 * their own. A written chunk is opened with a zero length, filled, and closed by going back to
 * store the real one, which needs a sink that can seek.
 */
#include "workfile/fields.h"

#include <algorithm>
#include <array>

namespace tram::workfile {

void abortWith(LoadCode code, std::string detail) {
    throw StreamAbort{code, std::move(detail)};
}

void FieldReader::check() {
    // abortWith never returns, so the EndOfFile case cannot run on into Failed.
    switch (source_.status()) {
        case StreamStatus::Good:
            return;
        case StreamStatus::EndOfFile:
            abortWith(LoadCode::EndOfFile);
        case StreamStatus::Failed:
            abortWith(LoadCode::IoError, source_.errorText());
    }
}

std::uint8_t FieldReader::byte() {
    std::uint8_t value = 0;
    source_.read(&value, 1);
    check();
    return value;
}

std::uint16_t FieldReader::word() {
    std::array<std::uint8_t, 2> b{};
    bytes(b);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t FieldReader::dword() {
    std::array<std::uint8_t, 4> b{};
    bytes(b);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

void FieldReader::bytes(std::span<std::uint8_t> destination) {
    if (destination.empty()) return;
    source_.read(destination.data(), destination.size());
    check();
}

std::string FieldReader::text() {
    std::array<std::uint8_t, 255> buffer{};
    std::uint8_t n = byte();
    bytes(std::span(buffer).first(n));
    // All n characters are consumed by now, even those beyond kMaxTextRead that are dropped here,
    // so the next field starts at the right place.
    std::size_t kept = std::min<std::size_t>(n, kMaxTextRead);
    return std::string(reinterpret_cast<const char*>(buffer.data()), kept);
}

void FieldReader::requireAvailable(std::uint64_t n) {
    auto total = source_.size();
    if (!total) return;
    std::uint64_t here = source_.position();
    // Testing here first keeps the unsigned subtraction from wrapping to a huge number when the
    // position is past the end.
    if (here > *total || *total - here < n) abortWith(LoadCode::EndOfFile);
}

void FieldReader::seek(std::uint64_t position) {
    source_.seek(position);
    check();
}

void FieldWriter::check() {
    if (sink_.failed()) abortWith(LoadCode::IoError, sink_.errorText());
}

void FieldWriter::byte(std::uint8_t value) {
    bytes(std::span(&value, 1));
}

void FieldWriter::word(std::uint16_t value) {
    std::array<std::uint8_t, 2> b = {static_cast<std::uint8_t>(value),
                                     static_cast<std::uint8_t>(value >> 8)};
    bytes(b);
}

void FieldWriter::dword(std::uint32_t value) {
    std::array<std::uint8_t, 4> b = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    bytes(b);
}

void FieldWriter::bytes(std::span<const std::uint8_t> data) {
    if (!sink_.write(data.data(), data.size())) abortWith(LoadCode::IoError, sink_.errorText());
    check();
}

void FieldWriter::text(std::string_view value) {
    std::size_t n = std::min<std::size_t>(value.size(), 255);
    byte(static_cast<std::uint8_t>(n));
    bytes(std::span(reinterpret_cast<const std::uint8_t*>(value.data()), n));
}

void FieldWriter::seek(std::uint64_t position) {
    if (!sink_.seek(position)) abortWith(LoadCode::IoError, sink_.errorText());
    check();
}

void FieldWriter::beginChunk(ChunkId id) {
    byte(static_cast<std::uint8_t>(id));
    // Only one position is remembered, so chunks cannot be nested: endChunk must come before the
    // next beginChunk.
    lengthPosition_ = sink_.position();
    dword(0);
}

void FieldWriter::endChunk() {
    std::uint64_t end = sink_.position();
    seek(lengthPosition_);
    // The length counts what follows its own four bytes: with the field at 1 and the end at 15, 15
    // - 1 - 4 gives 10.
    dword(static_cast<std::uint32_t>(end - lengthPosition_ - 4));
    seek(end);
}

}  // namespace tram::workfile
