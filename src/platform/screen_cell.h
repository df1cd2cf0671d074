// The PC text cell that every screen layer speaks: a code page 437 character and
// a PC attribute byte (bits 0-2 foreground, bit 3 intensity, bits 4-6 background,
// bit 7 blink). The picture is always 80 columns by 25 rows.
#pragma once
#include <cstdint>

namespace tram::platform {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenCells = kScreenRows * kScreenColumns;

struct Cell {
    std::uint8_t character = ' ';   // code page 437
    std::uint8_t attribute = 0x07;  // grey on black
    friend bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 2);

}  // namespace tram::platform
