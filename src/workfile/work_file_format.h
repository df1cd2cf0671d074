// The fixed facts of the ".WRK" layout shared by the reader, the writer, the
// dump and the tests: header bytes, chunk ids, record sizes and the codes a
// load ends with. All integers in the file are little-endian.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tram::workfile {

// Header: the eight letters, 0x1A, then a version word that must not be 0.
inline constexpr std::array<std::uint8_t, 8> kMagic = {'T', 'R', 'A', 'M', 'B', 'E', 'L', 'O'};
inline constexpr std::uint8_t kMagicEnd = 0x1A;
inline constexpr std::uint16_t kVersion = 0x0200;
inline constexpr std::size_t kHeaderSize = 11;

// Chunk ids. Ids 1-11 carry a dword length of the bytes that follow it; the
// end marker carries nothing.
enum class ChunkId : std::uint8_t {
    TrackSettings = 1,
    TrackEvents = 2,
    SongSettings = 3,
    TempoMap = 4,
    MeterMap = 5,
    SysexBank = 6,
    RegionSlot = 7,
    Comments = 8,
    TrackOffset = 9,
    Timebase = 10,
    Smpte = 11,
    End = 255,
};

inline constexpr std::size_t kSongSettingsSize = 89;
inline constexpr std::size_t kTempoEntrySize = 18;
inline constexpr std::size_t kMeterEntrySize = 12;
inline constexpr std::size_t kEventSize = 8;
inline constexpr std::size_t kSelectionBytes = 32;  // 256 track bits, bit k of byte j = track 8j+k
inline constexpr std::size_t kMaxTextRead = 79;     // names held in an 80-byte buffer
inline constexpr std::uint8_t kTrackFlagMask = 0x1F;  // selected, muted, loop, reserved, archived
inline constexpr int kTrackCount = 256;
inline constexpr int kBankCount = 64;
inline constexpr int kRegionSlotCount = 10;

// How a load ended. NotThisFormat leaves the song as it was; the three
// failures after it leave a cleared song.
enum class LoadCode : int {
    Loaded = 1,
    NotThisFormat,
    EndOfFile,
    IoError,
    OutOfMemory,
};

// A one-word name per chunk id for the dump; "unknown" for ids of no chunk.
std::string_view chunkName(std::uint8_t id);

}  // namespace tram::workfile
