// Reads a Standard MIDI File (types 0 and 1, any division, running status) into the song:
// the file is parsed whole into plain records first, so a refused file leaves the song as
// it was; then the song is cleared and built from them (see smf_song_builder.h). Chunk
// lengths are checked against the file and unknown chunks skipped; a file that breaks off
// is taken as far as it is whole. Times in the file's own units until the builder.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tram::workfile {

// One event of a track, at its absolute time in the file's units. Channel messages keep
// their status and data bytes; meta events their type and data; system exclusive its bytes
// after the F0 or F7 lead byte.
struct SmfEvent {
    std::uint64_t time = 0;
    std::uint8_t status = 0;    // 8n-En, F0 or F7 (exclusive), FF (meta)
    std::uint8_t metaType = 0;  // for FF
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::vector<std::uint8_t> data;  // meta and exclusive payload
};

struct SmfTrack {
    std::vector<SmfEvent> events;
    std::uint64_t endTime = 0;  // the end-of-track event, or the last event when it is missing
    std::uint32_t skippedEvents = 0;  // past kMaxSmfEventsPerTrack, counted but not kept
};

struct SmfFile {
    int format = 1;
    std::uint16_t division = 120;  // ticks per quarter, or the SMPTE form (top bit set)
    std::vector<SmfTrack> tracks;
    bool isDamaged = false;  // a chunk or an event broke off: taken as far as it is whole
};

inline constexpr std::size_t kMaxSmfEventsPerTrack = 1u << 22;  // bounds memory on hostile files

struct SmfParse {
    bool ok = false;
    std::string detail;  // why the file was refused
    SmfFile file;
};

// Pure: bytes to records, no song touched.
SmfParse parseSmf(std::span<const std::uint8_t> bytes);

struct SmfImport {
    bool imported = false;
    std::string main;  // the error box's two lines when refused
    std::string detail;
    std::vector<std::string> notices;  // one line per kind of thing not taken as it was
    int tracks = 0;                    // song tracks made
    std::uint32_t notes = 0;           // notes made
};

inline constexpr const char* kCannotImport = "Cannot import MIDI file";
inline constexpr std::uintmax_t kMaxSmfFileBytes = 64u << 20;  // far beyond any real song

enum class SmfFileRead { Read, CannotOpen, TooLarge };
// A regular file's bytes (a FIFO would block for ever), when not larger than kMaxSmfFileBytes.
SmfFileRead readSmfFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// Parses and, when the file is taken, clears the song and builds it from the file. Refused
// files leave the song untouched; running out of memory leaves a cleared song.
SmfImport importSmf(std::span<const std::uint8_t> bytes);

}  // namespace tram::workfile
