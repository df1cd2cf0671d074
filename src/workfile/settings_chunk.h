// The 89-byte song-settings chunk: its layout as one table and the codec
// between the bytes and a record of plain values. Values are kept exactly as
// they lie in the file; range checks belong to the code that uses them.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "workfile/work_file_format.h"

namespace tram::workfile {

struct SongSettingsChunk {
    std::uint32_t now = 0;
    std::uint32_t from = 0;
    std::uint32_t thru = 0;
    std::uint32_t keySignature = 0;
    std::uint32_t clockSource = 0;      // 0 internal, 1 MIDI, 2 FSK
    std::uint32_t autoSaveMinutes = 0;  // 0 = off
    std::uint32_t locateDelay = 0;      // timer ticks, meant 0-1000
    std::uint32_t zeroControllers = 0;
    std::uint32_t sendSongPosition = 0;
    std::uint32_t sendContinues = 0;
    std::uint32_t searchBack = 0;
    std::uint32_t autoShuttleStop = 0;
    std::uint32_t autoShuttleStopTime = 0;  // Y, tick
    std::uint32_t autoShuttleRewind = 0;
    std::uint32_t autoShuttleRewindTime = 0;  // X, tick
    std::uint32_t metronomePlayback = 0;
    std::uint32_t metronomeRecording = 0;
    std::uint32_t metronomeAccents = 0;
    std::uint32_t countIn = 0;         // measures
    std::uint32_t recordChannels = 0;  // bit i = channel i+1
    std::uint32_t midiThru = 0;
    std::uint32_t recordFilter = 0;  // low byte the interface's filter mask
    std::uint32_t useChannelTable = 0;
    std::array<std::uint8_t, 16> channelTable{};  // track 0-255 per MIDI channel 1-16
    std::uint32_t autoShuttleRestart = 0;
    std::uint32_t tempoOffsetNumber = 0;  // 0-2 for offsets 1-3
    std::uint32_t tempoOffset1 = 0;
    std::uint32_t tempoOffset2 = 0;
    std::uint32_t tempoOffset3 = 0;
    std::uint32_t punchEnabled = 0;
    std::uint32_t punchIn = 0;   // tick
    std::uint32_t punchOut = 0;  // tick
    std::uint32_t songEnd = 0;   // tick

    bool operator==(const SongSettingsChunk&) const = default;
};

// One row per field of the chunk, in file order, covering all 89 bytes.
// Scalar rows name their member; the channel table and the reserved runs have
// none (the table is handled as 16 bytes, reserved bytes are written as 0).
struct SettingsField {
    std::string_view name;  // as shown by the dump
    std::uint8_t offset;    // byte offset in the chunk
    std::uint8_t size;      // 1, 2 or 4 for scalars
    std::uint32_t SongSettingsChunk::*member;
    bool isChannelTable;
};

std::span<const SettingsField> songSettingsLayout();

std::array<std::uint8_t, kSongSettingsSize> encodeSongSettings(const SongSettingsChunk& values);
SongSettingsChunk decodeSongSettings(std::span<const std::uint8_t, kSongSettingsSize> bytes);

// The four tempo-offset bytes (number and three offsets) are taken from a file
// only when one of them is not 0: files of older writers leave them 0.
bool hasTempoOffsets(const SongSettingsChunk& values);

}  // namespace tram::workfile
