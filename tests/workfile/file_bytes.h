// Work files written byte by byte in tests, independent of the writer under
// test: little-endian fields, strings with their length byte, and chunks whose
// length is the size of the content given.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tram::test {

struct FileBytes {
    std::vector<std::uint8_t> bytes;

    FileBytes& u8(std::uint32_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    FileBytes& u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
    FileBytes& u32(std::uint32_t v) { return u16(v).u16(v >> 16); }
    FileBytes& raw(std::initializer_list<std::uint8_t> list) {
        bytes.insert(bytes.end(), list.begin(), list.end());
        return *this;
    }
    FileBytes& raw(const std::vector<std::uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    FileBytes& zeros(std::size_t n) {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    // Room for the length byte and the text is made first: GCC 12 otherwise loses
    // track of the vector's bounds across the two growths and warns falsely.
    FileBytes& text(std::string_view s) {
        bytes.reserve(bytes.size() + 1 + s.size());
        u8(static_cast<std::uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // "TRAMBELO", 0x1A, version 0x0200.
    FileBytes& header() { return raw({'T', 'R', 'A', 'M', 'B', 'E', 'L', 'O', 0x1A, 0x00, 0x02}); }
    FileBytes& chunk(std::uint8_t id, const FileBytes& content) {
        u8(id).u32(static_cast<std::uint32_t>(content.bytes.size()));
        return raw(content.bytes);
    }
    FileBytes& end() { return u8(0xFF); }
};

// An event record: 24-bit time, status, data1, data2, duration.
inline FileBytes& event(FileBytes& f, std::uint32_t time, std::uint8_t status, std::uint8_t d1,
                        std::uint8_t d2, std::uint16_t duration) {
    return f.u8(time).u8(time >> 8).u8(time >> 16).u8(status).u8(d1).u8(d2).u16(duration);
}

}  // namespace tram::test
